#pragma once

#include <QtGlobal>

// num / den rounded to the nearest integer, a half to the even one; den must be positive and
// num not negative.
inline qint64 DivideRoundHalfEven(qint64 num, qint64 den)
{
    const qint64 q = num / den;
    const qint64 twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && q % 2 == 1))
        return q + 1;
    return q;
}
