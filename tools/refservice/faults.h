#pragma once

#include <QtGlobal>
#include <mutex>
#include <optional>
#include <random>

// Misbehaviour on request, for testing how a client copes: slow replies, a share
// of 500 and 429 answers, and bodies cut short.
class Faults {
public:
    Faults(int delayMs, double failRate, double truncateRate, std::optional<quint64> seed);

    // Blocks the worker thread for the configured delay.
    void delay() const;
    // 500 or 429 for a share of calls; none otherwise.
    std::optional<int> failure();
    // Whether this reply's body should be cut short.
    bool truncate();

private:
    bool _roll(double rate);
    int _delayMs;
    double _failRate;
    double _truncateRate;
    std::mt19937_64 _rng;
    std::mutex _mutex;
};
