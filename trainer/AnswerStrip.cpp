/*
 * Draws a recorded answer as a waveform over green bands that mark speech. setAnswer and clear
 * replace the stored data and request a repaint; paintEvent scales that data to the current width
 * each time, so resizing needs no new analysis.
 */
#include "AnswerStrip.h"

#include <QPainter>

AnswerStrip::AnswerStrip(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Запись ответа: зелёным отмечены места, где звучит речь"));
}

void AnswerStrip::setAnswer(std::vector<float> peaks, SpeechAnalysis analysis)
{
    m_peaks = std::move(peaks);
    m_analysis = std::move(analysis);
    update();
}

void AnswerStrip::clear()
{
    m_peaks.clear();
    m_analysis = {};
    update();
}

void AnswerStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, QColor(0xf4, 0xf4, 0xf4));
    if (m_analysis.totalMs > 0) {
        const QColor spoken(0xc8, 0xea, 0xc4);
        for (const SpeechSpan &span : m_analysis.spans) {
            // Time to pixels: at 300 wide and 60000 ms in total, a span from 15000 to 30000 covers
            // 75 to 150. A very short span still gets one pixel.
            const int x0 = int(qint64(area.width()) * span.startMs / m_analysis.totalMs);
            const int x1 = int(qint64(area.width()) * span.endMs / m_analysis.totalMs);
            painter.fillRect(QRect(x0, 0, std::max(1, x1 - x0), area.height()), spoken);
        }
    }
    if (!m_peaks.empty()) {
        painter.setPen(QColor(0x4a, 0x5a, 0x6a));
        const int middle = area.height() / 2;
        const int columns = area.width();
        for (int x = 0; x < columns; ++x) {
            // Since x is below columns, the index stays below the number of peaks. With 100 peaks
            // on 300 columns, each peak serves three.
            const std::size_t b = std::size_t(x) * m_peaks.size() / std::size_t(columns);
            const int half = std::max(0, int(m_peaks[b] * float(middle - 1)));
            painter.drawLine(x, middle - half, x, middle + half);
        }
    }
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    // A one-pixel outline reaches one pixel beyond the rectangle's size, hence the -1.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}
