/*
 * Finds which Windows paper numbers a printer offers by asking the CUPS scheduler for its media
 * names and mapping each through a fixed table. The device query opens libcups on first use,
 * connects, picks the destination, collects its media names and keeps each resulting number once.
 * A name is matched first against the older names, then by its PWG class and last by its size. The
 * loaded libcups functions are the only state kept between calls. A count of 0 means the printer
 * was found but no paper was recognised, while -1 means it could not be asked or found.
 */
#include "printer.h"

#include "text/cp932.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cups/cups.h>
#include <dlfcn.h>
#include <string_view>

namespace qvprinter {

namespace {

// The Windows paper numbers with the PWG class name and size of each (PWG 5101.1) and the older
// names that PPD files and IPP/1.1 printers give ("A4", "EnvC5", "iso-a4-white"), lower case.
struct Paper {
    int16_t code;
    // Compared in full with the part of a media name before its last underscore.
    const char* pwg; // class name of the self-describing name, or "" when PWG has none
    // Width must not exceed height, because sizes are compared as shorter and longer side.
    double width;    // portrait size in the unit below, 0 when the name has no PWG size
    double height;
    bool inches;
    // Each is matched as a whole word and must be lower case, since the media name is lowered
    // before the search.
    const char* names; // older names, separated by blanks
};

// Searches take the first row that fits, so the order matters where sizes coincide: 110 x 220 mm
// fits both 27 and 100 and gives 27 when only the size is known. The numbers have gaps, so a code
// is not an index into this table.
constexpr Paper papers[] = {
    {1, "na_letter", 8.5, 11, true, "letter na-letter na-letter-white"},
    {2, "", 0, 0, false, "lettersmall"},
    {3, "na_ledger", 11, 17, true, "tabloid na-ledger"},
    {4, "", 0, 0, false, "ledger"},
    {5, "na_legal", 8.5, 14, true, "legal na-legal na-legal-white"},
    {6, "na_invoice", 5.5, 8.5, true, "statement invoice na-invoice"},
    {7, "na_executive", 7.25, 10.5, true, "executive na-executive"},
    {8, "iso_a3", 297, 420, false, "a3 iso-a3 iso-a3-white"},
    {9, "iso_a4", 210, 297, false, "a4 iso-a4 iso-a4-white"},
    {10, "", 0, 0, false, "a4small"},
    {11, "iso_a5", 148, 210, false, "a5 iso-a5 iso-a5-white"},
    {12, "jis_b4", 257, 364, false, "b4 jis-b4 jis-b4-white"},
    {13, "jis_b5", 182, 257, false, "b5 jis-b5 jis-b5-white"},
    {14, "na_foolscap", 8.5, 13, true, "folio"},
    {15, "na_quarto", 8.5, 10.83, true, "quarto"},
    {16, "na_10x14", 10, 14, true, "10x14 na-10x14"},
    {17, "", 0, 0, false, "11x17"},
    {18, "", 0, 0, false, "note"},
    {19, "na_number-9", 3.875, 8.875, true, "env9 na-number-9-envelope"},
    {20, "na_number-10", 4.125, 9.5, true, "env10 com10 na-number-10-envelope"},
    {21, "na_number-11", 4.5, 10.375, true, "env11 na-number-11-envelope"},
    {22, "na_number-12", 4.75, 11, true, "env12 na-number-12-envelope"},
    {23, "na_number-14", 5, 11.5, true, "env14 na-number-14-envelope"},
    {24, "na_c", 17, 22, true, "csheet na-c"},
    {25, "na_d", 22, 34, true, "dsheet na-d"},
    {26, "na_e", 34, 44, true, "esheet na-e"},
    {27, "iso_dl", 110, 220, false, "envdl dl iso-designated-long-envelope iso-designated-long"},
    {28, "iso_c5", 162, 229, false, "envc5 c5 iso-c5-envelope iso-c5"},
    {29, "iso_c3", 324, 458, false, "envc3 iso-c3"},
    {30, "iso_c4", 229, 324, false, "envc4 iso-c4-envelope iso-c4"},
    {31, "iso_c6", 114, 162, false, "envc6 iso-c6-envelope iso-c6"},
    {32, "iso_c6c5", 114, 229, false, "envc65 iso-c6c5"},
    {33, "", 0, 0, false, "envisob4"},
    {34, "iso_b5", 176, 250, false, "envisob5 isob5 iso-b5"},
    {35, "iso_b6", 125, 176, false, "envisob6 isob6 iso-b6"},
    {36, "om_italian", 110, 230, false, "envitalian envitaly"},
    {37, "na_monarch", 3.875, 7.5, true, "envmonarch monarch-envelope na-monarch"},
    {38, "na_personal", 3.625, 6.5, true, "envpersonal na-personal"},
    {39, "na_fanfold-us", 11, 14.875, true, "fanfoldus"},
    {40, "na_fanfold-eur", 8.5, 12, true, "fanfoldgerman"},
    {41, "", 0, 0, false, "fanfoldgermanlegal"},
    {42, "iso_b4", 250, 353, false, "isob4 iso-b4"},
    {43, "jpn_hagaki", 100, 148, false, "postcard jpn-hagaki japanese-postcard"},
    {44, "na_9x11", 9, 11, true, "9x11"},
    {45, "na_10x11", 10, 11, true, "10x11"},
    {46, "na_11x15", 11, 15, true, "15x11"},
    {47, "om_invite", 220, 220, false, "envinvite"},
    {50, "na_letter-extra", 9.5, 12, true, "letterextra"},
    {51, "na_legal-extra", 9.5, 15, true, "legalextra"},
    {52, "", 0, 0, false, "tabloidextra"},
    {53, "iso_a4-extra", 235.5, 322.3, false, "a4extra"},
    {54, "", 0, 0, false, "lettertransverse letter.transverse"},
    {55, "", 0, 0, false, "a4transverse a4.transverse"},
    {56, "", 0, 0, false, "letterextratransverse letterextra.transverse"},
    {57, "na_super-a", 8.94, 14, true, "supera"},
    {58, "na_super-b", 13, 19, true, "superb"},
    {59, "na_letter-plus", 8.5, 12.69, true, "letterplus"},
    {60, "om_folio", 210, 330, false, "a4plus"},
    {61, "", 0, 0, false, "a5transverse a5.transverse"},
    {62, "", 0, 0, false, "b5transverse b5.transverse"},
    {63, "iso_a3-extra", 322, 445, false, "a3extra"},
    {64, "iso_a5-extra", 174, 235, false, "a5extra"},
    {65, "iso_b5-extra", 201, 276, false, "isob5extra"},
    {66, "iso_a2", 420, 594, false, "a2 iso-a2"},
    {67, "", 0, 0, false, "a3transverse a3.transverse"},
    {68, "", 0, 0, false, "a3extratransverse a3extra.transverse"},
    {69, "jpn_oufuku", 148, 200, false, "doublepostcard jpn-oufuku"},
    {70, "iso_a6", 105, 148, false, "a6 iso-a6"},
    {71, "jpn_kaku2", 240, 332, false, "envkaku2"},
    {72, "jpn_kaku3", 216, 277, false, "envkaku3"},
    {73, "jpn_chou3", 120, 235, false, "envchou3"},
    {74, "jpn_chou4", 90, 205, false, "envchou4"},
    {75, "", 0, 0, false, "letterrotated"},
    {76, "", 0, 0, false, "a3rotated"},
    {77, "", 0, 0, false, "a4rotated"},
    {78, "", 0, 0, false, "a5rotated"},
    {79, "", 0, 0, false, "b4rotated"},
    {80, "", 0, 0, false, "b5rotated"},
    {81, "", 0, 0, false, "postcardrotated"},
    {82, "", 0, 0, false, "doublepostcardrotated"},
    {83, "", 0, 0, false, "a6rotated"},
    {84, "", 0, 0, false, "envkaku2rotated"},
    {85, "", 0, 0, false, "envkaku3rotated"},
    {86, "", 0, 0, false, "envchou3rotated"},
    {87, "", 0, 0, false, "envchou4rotated"},
    {88, "jis_b6", 128, 182, false, "b6 jis-b6"},
    {89, "", 0, 0, false, "b6rotated"},
    {90, "na_11x12", 11, 12, true, "12x11"},
    {91, "jpn_you4", 105, 235, false, "envyou4"},
    {92, "", 0, 0, false, "envyou4rotated"},
    {93, "prc_16k", 146, 215, false, "prc16k"},
    {94, "prc_32k", 97, 151, false, "prc32k"},
    {96, "prc_1", 102, 165, false, "envprc1"},
    {97, "prc_2", 102, 176, false, "envprc2"},
    {98, "prc_3", 125, 176, false, "envprc3"},
    {99, "prc_4", 110, 208, false, "envprc4"},
    {100, "prc_5", 110, 220, false, "envprc5"},
    {101, "prc_6", 120, 230, false, "envprc6"},
    {102, "prc_7", 160, 230, false, "envprc7"},
    {103, "prc_8", 120, 309, false, "envprc8"},
    {105, "prc_10", 324, 458, false, "envprc10"},
};

// Compares whole words, so "a4" is not found in "a4small".
bool hasName(const char* names, std::string_view name) {
    std::string_view list(names);
    while (!list.empty()) {
        const std::size_t blank = list.find(' ');
        // For the last word blank is npos, and substr then takes all that is left.
        if (list.substr(0, blank) == name)
            return true;
        if (blank == std::string_view::npos)
            break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

// "210x297mm" or "8.5x11in" as millimetres, portrait; false when the text is no size.
bool parseSize(std::string_view text, double* shorter, double* longer) {
    double factor = 0;
    if (text.ends_with("mm"))
        factor = 1;
    else if (text.ends_with("in"))
        factor = 25.4;
    else
        return false;
    // Both unit suffixes are two characters long, so one cut serves either.
    text.remove_suffix(2);
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    double w = 0;
    double h = 0;
    const auto first = std::from_chars(text.data(), text.data() + x, w);
    const auto second = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Each number must use up its whole part of the text, so "210x297x5mm" is refused, as are zero
    // and negative sides. The outputs are written only after this check; "8.5x11in" gives 215.9
    // and 279.4.
    if (first.ec != std::errc() || first.ptr != text.data() + x || second.ec != std::errc() ||
        second.ptr != text.data() + text.size() || w <= 0 || h <= 0)
        return false;
    *shorter = std::min(w, h) * factor;
    *longer = std::max(w, h) * factor;
    return true;
}

// Allows 1 mm of difference on each side, which absorbs rounding between inches and millimetres:
// 216 x 279 mm is found as Letter, 215.9 x 279.4. The result is 0 when no row is that close.
int16_t codeOfSize(double shorter, double longer) {
    for (const Paper& paper : papers) {
        // Rows without a PWG size can be reached only through their older names.
        if (paper.width <= 0)
            continue;
        const double factor = paper.inches ? 25.4 : 1;
        if (std::fabs(paper.width * factor - shorter) <= 1.0 &&
            std::fabs(paper.height * factor - longer) <= 1.0)
            return paper.code;
    }
    return 0;
}

// libcups is opened when first needed, so that a machine without it just has no printers.
struct Cups {
    // decltype takes each signature from the CUPS header without using the function itself, so the
    // pointers match their declarations and add no link dependency on libcups.
    decltype(&::cupsServer) server = nullptr;
    decltype(&::ippPort) port = nullptr;
    decltype(&::cupsEncryption) encryption = nullptr;
    decltype(&::httpConnect2) connect = nullptr;
    decltype(&::httpSetTimeout) setTimeout = nullptr;
    decltype(&::httpClose) close = nullptr;
    decltype(&::cupsGetDests2) getDests = nullptr;
    decltype(&::cupsGetDest) getDest = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&::cupsFindDestSupported) findDestSupported = nullptr;
    decltype(&::cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&::cupsGetOption) getOption = nullptr;
    decltype(&::ippGetCount) getCount = nullptr;
    decltype(&::ippGetString) getString = nullptr;
    // True only when every function above was found; callers check it before using any pointer.
    bool ready = false;
};

// The static is initialised once, on the first call, even with several threads. A failed load is
// remembered too, so a libcups installed later is noticed only by a new process. The library is
// not closed, because the pointers must stay valid.
const Cups& cups() {
    static const Cups loaded = [] {
        Cups c;
        void* lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return c;
        // One missing function makes the whole set unusable, so a libcups lacking any of them
        // counts as having no printers.
        bool all = true;
        auto bind = [&](auto& fn, const char* name) {
            // fn is a reference to the pointer field, and the reference has to be stripped to get
            // a type that dlsym's result can be cast to.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            all = all && fn;
        };
        bind(c.server, "cupsServer");
        bind(c.port, "ippPort");
        bind(c.encryption, "cupsEncryption");
        bind(c.connect, "httpConnect2");
        bind(c.setTimeout, "httpSetTimeout");
        bind(c.close, "httpClose");
        bind(c.getDests, "cupsGetDests2");
        bind(c.getDest, "cupsGetDest");
        bind(c.freeDests, "cupsFreeDests");
        bind(c.copyDestInfo, "cupsCopyDestInfo");
        bind(c.findDestSupported, "cupsFindDestSupported");
        bind(c.freeDestInfo, "cupsFreeDestInfo");
        bind(c.getOption, "cupsGetOption");
        bind(c.getCount, "ippGetCount");
        bind(c.getString, "ippGetString");
        c.ready = all;
        return c;
    }();
    return loaded;
}

// A scheduler that stops answering ends the request instead of holding the caller.
int giveUp(http_t*, void*) {
    // In a CUPS timeout callback 0 means give up, while 1 would go on waiting.
    return 0;
}

// Limits only the making of the connection; waiting for answers on it has its own limit below.
constexpr int connectMilliseconds = 2000;
constexpr double answerSeconds = 5.0;

// The media names of the destination in the printer's order: "media-supported" of its
// capabilities, else the option of that name in its list.
std::vector<std::string> mediaNames(const Cups& c, http_t* http, cups_dest_t* dest) {
    std::vector<std::string> names;
    if (cups_dinfo_t* info = c.copyDestInfo(http, dest)) {
        if (ipp_attribute_t* media = c.findDestSupported(http, dest, info, CUPS_MEDIA)) {
            // The names are copied into strings, since the attribute belongs to info and is gone
            // once that is freed.
            for (int i = 0, n = c.getCount(media); i < n; ++i)
                if (const char* name = c.getString(media, i, nullptr))
                    names.emplace_back(name);
        }
        c.freeDestInfo(info);
    }
    // Reached when the capabilities could not be fetched or named no media. The option is one
    // comma-separated text, so "a4,letter" gives two names; without the option the list stays
    // empty.
    if (names.empty()) {
        if (const char* list = c.getOption("media-supported", dest->num_options, dest->options)) {
            std::string_view rest(list);
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                names.emplace_back(rest.substr(0, comma));
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
    }
    return names;
}

} // namespace

// Gives 0 for a name that fits no paper. "A4" is found among the older names as 9;
// "iso_a4_210x297mm" is not, and reaches 9 through its class "iso_a4".
int16_t paperCodeOfMedia(const std::string& media) {
    const std::string name = qvtext::toLowerAscii(media);
    if (name.empty())
        return 0;
    for (const Paper& paper : papers)
        if (hasName(paper.names, name))
            return paper.code;

    // A self-describing name: class, '_', size ("iso_a4_210x297mm").
    const std::size_t cut = name.rfind('_');
    double shorter = 0;
    double longer = 0;
    // The size must parse even when the class is known, so "iso_a4_big" gives 0. A name without an
    // underscore, or with nothing before it, ends here too.
    if (cut == std::string::npos || cut == 0 ||
        !parseSize(std::string_view(name).substr(cut + 1), &shorter, &longer))
        return 0;
    const std::string_view className = std::string_view(name).substr(0, cut);
    // Custom names must not reach the size search: "custom_max_210x297mm" would otherwise be
    // reported as A4.
    if (className.starts_with("custom"))
        return 0;
    for (const Paper& paper : papers)
        if (*paper.pwg && className == paper.pwg)
            return paper.code;
    // An unknown class still counts by its dimensions, so a vendor's own name for a 210 x 297 mm
    // sheet gives 9.
    return codeOfSize(shorter, longer);
}

// Returns the number of distinct papers, or -1 on failure. A null codes asks for the count alone;
// otherwise the vector is emptied first, so it holds nothing after a failure.
int32_t paperCodes(const std::string& device, std::vector<int16_t>* codes) {
    if (codes)
        codes->clear();
    const Cups& c = cups();
    if (!c.ready)
        return -1;
    // Without a scheduler the connection is refused at once; only then are destinations asked,
    // since the destination calls would otherwise try to reach it on their own.
    http_t* http = c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1,
                             connectMilliseconds, nullptr);
    if (!http)
        return -1;
    // Set before the first request, so the queries made over this connection below are all
    // covered.
    c.setTimeout(http, answerSeconds, giveUp, nullptr);

    int32_t result = -1;
    cups_dest_t* dests = nullptr;
    const int count = c.getDests(http, &dests);
    // CUPS names are UTF-8, so the device name is converted before it is split and looked up.
    const std::string utf8 = qvtext::toUtf8(device);
    // A device may carry an instance after a slash: "office/draft" is looked up as "office" with
    // instance "draft". Without a slash the whole text is the name.
    const std::size_t slash = utf8.find('/');
    const std::string name = utf8.substr(0, slash);
    const std::string instance =
        slash == std::string::npos ? std::string() : utf8.substr(slash + 1);
    // A null name asks CUPS for the default destination, so an empty device means the default
    // printer. A null instance asks for the plain one.
    cups_dest_t* dest = count > 0
                            ? c.getDest(name.empty() ? nullptr : name.c_str(),
                                        instance.empty() ? nullptr : instance.c_str(), count, dests)
                            : nullptr;
    // An unknown printer leaves the result at -1.
    if (dest) {
        // Borderless and tray variants of one size give one paper, where it first appears.
        std::vector<int16_t> found;
        for (const std::string& media : mediaNames(c, http, dest)) {
            const int16_t code = paperCodeOfMedia(media);
            // Unrecognised media give 0 and are left out. "a4" and "iso_a4_210x297mm" both give 9,
            // which is kept once, so the order stays that of the printer.
            if (code > 0 && std::find(found.begin(), found.end(), code) == found.end())
                found.push_back(code);
        }
        // Read before the move below, which leaves found without its contents.
        result = static_cast<int32_t>(found.size());
        if (codes)
            *codes = std::move(found);
    }
    // dest points into this array, so it may be freed only after the media names have been read.
    if (dests)
        c.freeDests(count, dests);
    c.close(http);
    return result;
}

} // namespace qvprinter
