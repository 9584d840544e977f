#pragma once

#include <QLocale>
#include <QString>

#include <random>

// The numbers that make successive inbox addresses of one run differ. The generator is never
// seeded from anything, so the n-th value of a run is the same in every run.
class FizzleGenerator final
{
public:
    // The next number, from 0 up to, not including, 1.
    float next();

    // Up to seven significant digits, a leading 0 and the locale's decimal separator. Values
    // too small for seven places after the separator are still written out in full, never with
    // an exponent: 2.247095e-05 is written 0.00002247095. Zero is written 0.
    static QString text(float value, const QLocale& locale = QLocale());

private:
    std::minstd_rand m_engine{std::minstd_rand::default_seed};
};
