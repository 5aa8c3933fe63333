#pragma once
// The main window's page control: the pages are switched by the program only, so there is no
// tab bar to reach with Tab, Ctrl+Tab or a screen reader. The pages sit below a 40-pixel strip
// (the header band lies over it) inside a pane drawn as the style draws a tab widget's pane, so
// that they look and sit exactly as they did on a tab widget with its tab bar under the band.
#include <QStackedWidget>

class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);

    // Shows page `index`, names it `title` for screen readers and puts the focus on the page's
    // first operable control (enabled, visible, taking Tab, no read-only text), else on its
    // first element that takes Tab (a read-only text or a label made focusable for this).
    void ShowPage(int index, const QString &title);

    // The widget that ShowPage gives the focus to on `page`; nullptr when there is none.
    static QWidget *FocusTarget(QWidget *page);

protected:
    void paintEvent(QPaintEvent *event) override;
};
