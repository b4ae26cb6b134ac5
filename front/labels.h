// labels.h: the plan's values named as the user meets them: by the labels of
// the forms that show them (in messages), or in words (in the printed
// report), never by the parameter file's keys. Texts are UTF-8; an expense
// category's name is its bytes as the plan holds them.
#pragma once

#include <span>
#include <string>
#include <vector>

// The form label of Perror flag k: "Stash", "Min Spend, Housing" (a label
// the form shows more than once names its group: the expense category by its
// name, else "Group 2"), "Cash flow 3, To age". "" for any other k.
std::string param_form_label(int k);

// The same for Berror flag k (1..10): "Batch stash, age 63", "Alternate CPI",
// "Apply to Housing". "" for any other k.
std::string batch_form_label(int k);

// The value of Perror flag k (1..35) in words, for the printed report:
// "Stash", "Least spending, Housing", "Social security from age". "" for any
// other k.
std::string param_report_label(int k);

// An expense category as the forms and the report name it: its name without
// the blanks around it, or "Group <n>" while it has none. `cat` is 1, 2 or 3;
// "" for any other.
std::string category_name(int cat);

// The form labels of the values in error, in the order the forms show them:
// Data Input, Save Results, Market Returns, Cash Flows, and, when
// `with_batch`, the batch settings after them.
std::vector<std::string> labels_in_error(bool with_batch = true);

// The Perror flags of the forms' values (1..42, then the cash flows') in the
// order labels_in_error names them.
std::span<const int> param_flags_in_form_order();

// One line for each value in error, in the same order: its label, and after
// ": " why it is in error when that is known ("Stash: '12x' is not a
// number: only its start reads, as 12").
std::vector<std::string> error_details(bool with_params = true, bool with_batch = true);

// The parts with `between` between each two.
std::string joined(const std::vector<std::string>& parts, const char* between);

// What Open tells after reading a plan: the values in error with why, then
// a "Warning: " line for each of `warnings` (plan_warnings' lines, in UTF-8);
// "" when there is nothing to tell.
std::string opened_plan_text(const std::vector<std::string>& warnings);
