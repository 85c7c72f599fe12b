// Printer paper lists through CUPS, as the Windows paper numbers (letter 1, legal 5, A3 8, A4 9,
// A5 11, B4 12, B5 13, ...) mapped from the CUPS media names, in the printer's media order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvprinter {

// The paper codes of the named printer (an empty name: the default printer; "name/instance"
// for a CUPS instance); -1 when there is no such printer or no CUPS server, else the count.
// The list holds each paper once, where it first appears, and skips names without a number.
int32_t paperCodes(const std::string& device, std::vector<int16_t>* codes);

// The Windows paper number of a CUPS / PWG media name ("iso_a4_210x297mm", "A4",
// "na_letter_8.5x11in", "EnvC5" ...); 0 when it has none. A vendor name of a known size
// ("om_office_210x297mm") is taken by its size.
int16_t paperCodeOfMedia(const std::string& media);

} // namespace qvprinter
