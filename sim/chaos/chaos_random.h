// The chaos runs' own random numbers: seeded, so a seed names one run, and
// apart from the plugin's generator, which nothing may disturb.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

struct ChaosRandom {
    std::uint64_t state = 0;

    explicit ChaosRandom(std::uint64_t seed = 0) : state(seed) {}

    // splitmix64: every seed, 0 included, gives a full-quality sequence.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1; 0 when n is 0.
    std::uint32_t below(std::uint32_t n) {
        return n == 0 ? 0 : static_cast<std::uint32_t>(next() % n);
    }

    // lo .. hi, both included.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }

    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    bool chance(double p) { return unit() < p; }

    // An index into weights, each as likely as its weight.
    std::size_t pick(std::span<const int> weights) {
        int left = static_cast<int>(
            below(static_cast<std::uint32_t>(std::accumulate(weights.begin(), weights.end(), 0))));
        std::size_t i = 0;
        while (left >= weights[i]) {
            left -= weights[i++];
        }
        return i;
    }

    // Spread evenly over orders of magnitude: short and long spans alike.
    std::uint32_t log_between(std::uint32_t lo, std::uint32_t hi) {
        const double span = std::log(static_cast<double>(hi) / lo);
        return static_cast<std::uint32_t>(lo * std::exp(unit() * span));
    }
};
