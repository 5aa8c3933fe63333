/*
 * Remembers when the level last reached kSilentLevel; the notice shows once that moment lies 8000
 * ms or more back.
 */
#include "SilenceWatch.h"

void SilenceWatch::Start(qint64 nowMs)
{
    m_active = true;
    m_shown = false;
    m_lastSoundMs = nowMs;
}

void SilenceWatch::Stop()
{
    m_active = false;
    m_shown = false;
}

bool SilenceWatch::Feed(int level, qint64 nowMs)
{
    if (!m_active)
        return false;
    if (level >= kSilentLevel)
        m_lastSoundMs = nowMs;
    m_shown = nowMs - m_lastSoundMs >= kSilenceMs;
    return m_shown;
}
