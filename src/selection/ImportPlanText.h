#pragma once
// An import plan in words, one line per step: in English for the command line
// and in Chinese for the window's plan dialog (UTF-8 both).
#include <string>
#include <vector>

#include "selection/ImportPlan.h"

std::vector<std::string> ImportPlanLines(const ImportPlan& plan);
std::vector<std::string> ImportPlanWords(const ImportPlan& plan);
