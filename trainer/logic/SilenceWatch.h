#pragma once
// Notices a microphone that hears nobody while an answer records: the meter's level staying
// at silence for several seconds. Fed with every meter block; says whether to show the notice.
#include <QtGlobal>

class SilenceWatch {
public:
    // Meter levels (0..100) below this are silence: a working microphone's own hiss stays
    // under it, any voice goes far above it.
    static constexpr int kSilentLevel = 5;
    // This long of silence shows the notice.
    static constexpr qint64 kSilenceMs = 8000;

    // A new answer starts recording at `nowMs`.
    void Start(qint64 nowMs);
    // The answer stopped recording (or its page was left): no notice.
    void Stop();
    // One meter block at `nowMs`; true while the notice is to show.
    bool Feed(int level, qint64 nowMs);
    bool active() const { return m_active; }
    bool noticeShown() const { return m_shown; }

private:
    bool m_active = false;
    bool m_shown = false;
    qint64 m_lastSoundMs = 0;
};
