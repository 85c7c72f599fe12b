/*
 * Checks the two printer functions without needing a real printer. The media name mapping runs
 * through a table of names and expected paper numbers, including names that must give 0. The paper
 * list is asked only where it has to fail, with no CUPS server to reach or an unknown printer
 * name, so what the tests pin down is the -1 and the emptied list.
 */
#include "printer/printer.h"

#include "qvtest.h"

#include <chrono>
#include <gtest/gtest.h>

TEST(Printer, MapsMediaNamesToPaperNumbers) {
    // Near-identical names differ in number: "na_ledger_11x17in" is 3 like "Tabloid", while the
    // bare "Ledger" is 4, and "iso_b4_250x353mm" is 42 while the bare "B4" is 12, as the JIS size
    // is. "oe_photo-letter_11x8.5in" gives 1 although its sides are swapped.
    struct Case {
        const char* media;
        int16_t code;
    } cases[] = {
        // PWG self-describing names
        {"na_letter_8.5x11in", 1},
        {"na_legal_8.5x14in", 5},
        {"na_ledger_11x17in", 3},
        {"na_invoice_5.5x8.5in", 6},
        {"na_executive_7.25x10.5in", 7},
        {"iso_a3_297x420mm", 8},
        {"iso_a4_210x297mm", 9},
        {"iso_a5_148x210mm", 11},
        {"jis_b4_257x364mm", 12},
        {"jis_b5_182x257mm", 13},
        {"na_foolscap_8.5x13in", 14},
        {"na_10x14_10x14in", 16},
        {"na_number-9_3.875x8.875in", 19},
        {"na_number-10_4.125x9.5in", 20},
        {"iso_dl_110x220mm", 27},
        {"iso_c5_162x229mm", 28},
        {"iso_c4_229x324mm", 30},
        {"iso_c6_114x162mm", 31},
        {"iso_b5_176x250mm", 34},
        {"na_monarch_3.875x7.5in", 37},
        {"iso_b4_250x353mm", 42},
        {"jpn_hagaki_100x148mm", 43},
        {"iso_a2_420x594mm", 66},
        {"jpn_oufuku_148x200mm", 69},
        {"iso_a6_105x148mm", 70},
        {"jpn_chou3_120x235mm", 73},
        {"jis_b6_128x182mm", 88},
        {"ISO_A4_210x297mm", 9},
        // a vendor name of a known size
        {"om_office_210x297mm", 9},
        {"oe_photo-letter_11x8.5in", 1},
        // PPD and IPP/1.1 names
        {"Letter", 1},
        {"LetterSmall", 2},
        {"Tabloid", 3},
        {"Ledger", 4},
        {"Statement", 6},
        {"A4", 9},
        {"A4Small", 10},
        {"B4", 12},
        {"B5", 13},
        {"Folio", 14},
        {"Quarto", 15},
        {"11x17", 17},
        {"Note", 18},
        {"Env10", 20},
        {"EnvDL", 27},
        {"EnvC65", 32},
        {"EnvISOB4", 33},
        {"EnvMonarch", 37},
        {"Postcard", 43},
        {"iso-a4-white", 9},
        {"na-letter", 1},
        {"na-number-10-envelope", 20},
        {"iso-designated-long", 27},
        // nothing to map
        {"custom_min_25.4x25.4mm", 0},
        {"custom_max_330x1200mm", 0},
        {"om_odd_123x321mm", 0},
        {"iso_a4_210xmm", 0},
        {"roll_max_36x1200in", 0},
        {"auto", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvprinter::paperCodeOfMedia(c.media), c.code) << c.media;
}

TEST(Printer, NoSchedulerGivesMinusOneQuickly) {
    qvtest::TempDir dir;
    // CUPS_SERVER names a socket in the fresh directory that nothing has created, so a scheduler
    // running on the machine does not answer instead.
    qvtest::ScopedEnv server("CUPS_SERVER", dir.file("no-cups.sock").c_str());
    const auto start = std::chrono::steady_clock::now();
    // Starts with an entry so that the empty check proves the list is cleared on failure too.
    std::vector<int16_t> codes{9};
    EXPECT_EQ(qvprinter::paperCodes("", &codes), -1);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(qvprinter::paperCodes("NoSuchPrinter", nullptr), -1);
    EXPECT_EQ(qvprinter::paperCodes("NoSuchPrinter/instance", &codes), -1);
    // One limit covers all three calls together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(Printer, UnknownPrinterGivesMinusOne) {
    // Whatever scheduler the machine has (none here), a printer it does not know has no papers.
    std::vector<int16_t> codes;
    EXPECT_EQ(qvprinter::paperCodes("qv-no-such-printer", &codes), -1);
    EXPECT_TRUE(codes.empty());
}
