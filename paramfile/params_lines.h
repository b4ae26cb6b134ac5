// params_lines.h: the reader's side of what a plan holds beyond its values
// (params.h declares what the rest of the program uses).
#pragma once

// Notes what the last parse holds beyond the values read_values asked for:
// the warnings and the kept lines. Called once the values are read.
void note_plan_lines();

// Forgets the reasons and texts of the values in error of Perror and Berror,
// before a reading sets them again.
void forget_flag_notes();
