// resource.h: the identifiers shared by the resource script and the program:
// the menu, its commands (the same numbers as the other desktop front end's),
// the accelerators and the icon.
#pragma once

#define IDR_MENU 100
#define IDR_ACCEL 101
#define IDI_PROGRAM 102

#define CMD_NEW 40000
#define CMD_OPEN 40001
#define CMD_SAVE 40002
#define CMD_SAVE_AS 40003
#define CMD_EXIT 40004
#define CMD_INPUT 40005
#define CMD_RUN 40006
#define CMD_HELP 40007
#define CMD_ABOUT 40008
#define CMD_SAVE_RESULTS 40009
#define CMD_BATCH_INPUT 40010
#define CMD_BATCH_RUN 40011
#define CMD_SAVE_BATCH 40012
#define CMD_CHARTS 40020
#define CMD_SOLVE 40021
#define CMD_RETURNS 40022
#define CMD_FLOWS 40023
#define CMD_STRATEGIES 40024
#define CMD_REPORT 40030
#define CMD_PRINT 40031
/* The recent plans, "&1 <file name>" the latest ... "&5 <file name>". */
#define CMD_RECENT_FIRST 40050
#define CMD_RECENT_LAST 40054
/* "Open &Example" and its items, the shipped example plans in name order. */
#define CMD_EXAMPLES 40059
#define CMD_EXAMPLE_FIRST 40060

/* The example plans travel inside the program as resources of this type,
   numbered from CMD_EXAMPLE_FIRST. */
#define RT_EXAMPLE_PLAN 256
