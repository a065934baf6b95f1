// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

// Which of two vector kernels a piece of code runs: the wide one where the processor has AVX2,
// chosen at start, the base one elsewhere. Tests and benchmarks force either to compare them.
template <typename Kernel> class KernelChoice {
public:
    KernelChoice(Kernel base, Kernel wide)
        : m_base(base)
        , m_wide(wide)
        , m_wideRuns(processorHasAvx2())
        , m_chosen(m_wideRuns ? wide : base)
    {
    }

    bool supported(Kernel kernel) const
    {
        return kernel == m_base || (kernel == m_wide && m_wideRuns);
    }
    Kernel current() const { return m_chosen.load(std::memory_order_relaxed); }
    // False, and nothing changed, when this processor cannot run kernel.
    bool use(Kernel kernel)
    {
        if (!supported(kernel))
            return false;
        m_chosen.store(kernel, std::memory_order_relaxed);
        return true;
    }

    // A kernel forced while this lives; the one before is put back after.
    class Forced {
    public:
        Forced(KernelChoice &choice, Kernel kernel)
            : m_choice(choice)
            , m_before(choice.current())
            , m_ok(choice.use(kernel))
        {
        }
        ~Forced() { m_choice.use(m_before); }
        Forced(const Forced &) = delete;
        Forced &operator=(const Forced &) = delete;
        bool ok() const { return m_ok; }

    private:
        KernelChoice &m_choice;
        Kernel m_before;
        bool m_ok;
    };

private:
    static bool processorHasAvx2()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }

    Kernel m_base;
    Kernel m_wide;
    bool m_wideRuns;
    std::atomic<Kernel> m_chosen;
};
