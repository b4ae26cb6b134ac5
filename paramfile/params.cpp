// params.cpp: the parameter record, the batch settings, their flags and defaults.
#include "params.h"

#include <cstring>

SimParams params;
unsigned char Perror[NPERROR];
BatchParams BatchDat;
unsigned char Berror[NBERROR];

int init_params() {
    params.start_amount = 100;
    params.start_year = 2030;
    params.start_age = 65;
    params.end_age = 95;
    params.mkt_return_avg1 = 0;
    params.mkt_return_range1 = 0;
    params.age_ror_phase2 = 0;
    params.mkt_return_avg2 = 0;
    params.mkt_return_range2 = 0;
    params.age_ror_phase3 = 0;
    params.mkt_return_avg3 = 0;
    params.mkt_return_range3 = 0;
    params.cat1_expense_name[0] = '\0';
    params.cat1_expense_amount_min = 0;
    params.cat1_expense_amount_max = 0;
    params.cat1_expense_inflation = 0;
    params.cat2_expense_name[0] = '\0';
    params.cat2_expense_amount_min = 0;
    params.cat2_expense_amount_max = 0;
    params.cat2_expense_inflation = 0;
    params.cat3_expense_name[0] = '\0';
    params.cat3_expense_amount_min = 0;
    params.cat3_expense_amount_max = 0;
    params.cat3_expense_inflation = 0;
    params.soc_sec_age_start = 62;
    params.soc_sec_amt = 0;
    params.soc_sec_inflation = 0;
    params.soc_sec_use = false;
    params.num_sims = 500;
    params.logs = false;
    params.detail_summary = false;
    params.histogram = false;
    params.debug = false;
    std::strcpy(params.SummaryFile, "Summary.txt");
    std::strcpy(params.HistogramFile, "Histogram.csv");

    BatchDat.Batch_Stash0 = 0;
    BatchDat.Batch_Stash1 = 0;
    BatchDat.Batch_Stash2 = 0;
    BatchDat.Batch_Stash3 = 0;
    BatchDat.Batch_Stash4 = 0;
    BatchDat.AltCPI = 0;
    BatchDat.UseAltCPI1 = false;
    BatchDat.UseAltCPI2 = false;
    BatchDat.UseAltCPI3 = false;
    BatchDat.BothSSIs = false;
    return 0;
}
