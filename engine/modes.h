// modes.h: the three spending modes, one simulated year each.
//   mode 0 "normal" always spends the full amounts;
//   mode 1 "integrated" spends between the least and the full amounts, by what
//          the investments earned this year;
//   mode 2 "cache" spends the full amounts out of a cash reserve of two
//          years' spending that the year's return refills.
#pragma once

#include "Simulation.h"

struct ModeState {
    float start;     // invested estate at the start of the year
    float rord;      // this year's investment return in money
    float spend[3];  // this year's spending of categories 1..3
    float final;     // invested estate at the end of the year
    float cache;     // mode 2's cash reserve; 0 in modes 0 and 1
};

void Mode0(ModeState* mode_state, const YearState* state);
void Mode1(ModeState* mode_state, const YearState* state);
void Mode2(ModeState* mode_state, const YearState* state);
