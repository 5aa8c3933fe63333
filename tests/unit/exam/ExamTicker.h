#pragma once
// Drives an examination run tick by tick and writes down, each entry prefixed by its tick, the
// pages and header titles it shows besides what the fake media log. The run under test is
// reached through the few hooks below (the plain logic or the main window).
#include "FakeExamMedia.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

class ExamTicker {
public:
    virtual ~ExamTicker() = default;

protected:
    virtual QTimer &CountDownTimer() = 0;
    virtual QTimer &PhaseTimer() = 0;
    virtual void CountDownTick() = 0;
    virtual void PhaseTick() = 0;
    virtual int pageIndex() const = 0;
    virtual QString Title() const = 0;
    virtual void StartRun() = 0;

    // "Start Test"; the run's tick counter starts at 0.
    void Start()
    {
        tick = 0;
        notePage();
        StartRun();
        notePage();
    }

    // One timer tick: whichever timer runs gets it. Page and title changes are written down.
    // False when no timer runs (the run has ended or stands still).
    bool Tick()
    {
        QTimer &countDown = CountDownTimer();
        QTimer &phases = PhaseTimer();
        EXPECT_FALSE(countDown.isActive() && phases.isActive()) << "both timers at tick " << tick;
        if (!countDown.isActive() && !phases.isActive())
            return false;
        ++tick;
        fake->now += 1000;
        if (countDown.isActive())
            CountDownTick();
        else
            PhaseTick();
        notePage();
        return true;
    }
    void TickUntil(int target)
    {
        while (tick < target && Tick()) {
        }
    }
    // Ticks until `what` appears in the log; returns the tick (-1 when the run stops first).
    int TickUntilEvent(const QString &what, int limit = 2000)
    {
        const size_t from = events.size();
        while (tick < limit && Tick()) {
            for (size_t i = from; i < events.size(); ++i) {
                if (events[i].endsWith(QLatin1Char(' ') + what))
                    return tick;
            }
        }
        return -1;
    }

    void notePage()
    {
        if (pageIndex() != lastPage) {
            lastPage = pageIndex();
            events.push_back(QStringLiteral("page %1").arg(lastPage));
        }
        if (Title() != lastTitle) {
            lastTitle = Title();
            events.push_back(QStringLiteral("title ") + lastTitle);
        }
        stampNew();
    }
    void stampNew()
    {
        for (size_t i = stamped; i < events.size(); ++i)
            events[i] = QString::number(tick) + QLatin1Char(' ') + events[i];
        stamped = events.size();
    }
    std::vector<QString> Log()
    {
        stampNew();
        return events;
    }
    // Entries of the log that match one of the prefixes after the tick.
    std::vector<QString> LogOf(const QStringList &kinds)
    {
        std::vector<QString> picked;
        for (const QString &entry : Log()) {
            const QString what = entry.section(QLatin1Char(' '), 1);
            for (const QString &kind : kinds) {
                if (what.startsWith(kind)) {
                    picked.push_back(entry);
                    break;
                }
            }
        }
        return picked;
    }

    FakeExamMedia *fake = nullptr;
    std::vector<QString> events;
    size_t stamped = 0;
    int tick = 0;
    int lastPage = -1;
    QString lastTitle;
};
