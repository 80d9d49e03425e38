/*
 * Draws faults at random from one generator, which a seed can fix; the rolls lock it so that
 * threads can share the object.
 */
#include "faults.h"

#include <chrono>
#include <thread>

Faults::Faults(int delayMs, double failRate, double truncateRate, std::optional<quint64> seed)
    : _delayMs(delayMs), _failRate(failRate), _truncateRate(truncateRate),
      _rng(seed ? *seed : std::random_device{}())
{
}

void Faults::delay() const
{
    if (_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_delayMs));
}

bool Faults::_roll(double rate)
{
    if (rate <= 0) return false;
    std::lock_guard lock(_mutex);
    return std::uniform_real_distribution<double>(0, 1)(_rng) < rate;
}

std::optional<int> Faults::failure()
{
    // _roll() has released the mutex by the time it is locked again here for the even choice
    // between the two codes.
    if (!_roll(_failRate)) return std::nullopt;
    std::lock_guard lock(_mutex);
    return std::bernoulli_distribution(0.5)(_rng) ? 500 : 429;
}

bool Faults::truncate()
{
    return _roll(_truncateRate);
}
