#pragma once

#include <string>
#include <vector>

double median(std::vector<double> values);

// Seconds as the tables show them: three decimals below 10, one above.
std::string seconds(double value);
