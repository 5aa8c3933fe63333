#pragma once
// A small waveform strip of a recorded answer with its spoken stretches marked (finish page).
#include "SpeechActivity.h"

#include <QWidget>
#include <vector>

class AnswerStrip : public QWidget {
    Q_OBJECT
public:
    explicit AnswerStrip(QWidget *parent = nullptr);
    // Peaks (0..1) of equal slices of the answer, and where it was speech.
    void setAnswer(std::vector<float> peaks, SpeechAnalysis analysis);
    void clear();
    const SpeechAnalysis &analysis() const { return m_analysis; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<float> m_peaks;
    SpeechAnalysis m_analysis;
};
