/*
 * Parses a table of bracketed group headers and six-digit ranges into an array holding one group
 * number per BIN, so that a lookup costs one array read instead of a scan over the ranges. A
 * header sets the current group and the range lines after it claim BINs for that group, so the
 * order of the lines matters. Number 0 means "unclaimed" while the array is filled and "unknown
 * brand" when it is read. The built-in table is indexed once, on first use, and that index is
 * shared by later lookups.
 */
#include "data/tables/brand_table.h"

#include <algorithm>

#include "data/bin_value.h"
#include "data/errors.h"
#include "data/text.h"

namespace dravello {

// Narrow ranges of special groups come before the broad ranges of whole schemes: the first range
// that covers a BIN decides its group, so the broad ranges only fill what is left.
const std::array<std::string_view, 225> BrandRangeTable = {
    "[VISA;;;ATM ONLY;]",
    "490300-490301",
    "492800-492899",
    "490310-490334",
    "498700-498799",
    "490340-490399",
    "490400-490409",
    "490419-490419",
    "490451-490451",
    "490459-490459",
    "490467-490467",
    "490475-490478",
    "490500-490599",
    "491001-491001",
    "491100-491102",
    "491103-491173",
    "491183-491199",
    "492183-492183",
    "[VISA;;;PURCHASING;]",
    "448400-448699",
    "471500-471599",
    "[VISA;;;ELECTRON;]",
    "400115-400115",
    "400837-400839",
    "402600-402699",
    "412921-412923",
    "417935-417935",
    "419740-419740",
    "419741-419741",
    "419773-419776",
    "424519-424519",
    "424962-424963",
    "444000-444000",
    "484406-484411",
    "484413-484414",
    "484418-484426",
    "484428-484455",
    "491730-491759",
    "[VISA;;DEBIT;;]",
    "400626-400626",
    "407704-407705",
    "408367-408367",
    "408456-408457",
    "409400-409402",
    "412285-412286",
    "413733-413737",
    "413787-413788",
    "418760-418760",
    "419176-419179",
    "419772-419772",
    "420672-420672",
    "421592-421594",
    "421682-421682",
    "422793-422793",
    "423769-423769",
    "431072-431072",
    "441078-441078",
    "444001-444001",
    "444005-444008",
    "445190-445192",
    "446200-446211",
    "446213-446254",
    "446257-446272",
    "446274-446283",
    "446286-446286",
    "446291-446292",
    "446294-446294",
    "450875-450875",
    "453978-453979",
    "454313-454313",
    "454432-454435",
    "454742-454742",
    "456705-456706",
    "456725-456745",
    "458046-458046",
    "460024-460024",
    "465830-465879",
    "465901-465950",
    "474503-474503",
    "474551-474551",
    "475110-475159",
    "475183-475183",
    "475710-475759",
    "476220-476269",
    "476340-476389",
    "480240-480240",
    "484412-484412",
    "484415-484417",
    "484427-484427",
    "490960-490979",
    "492181-492182",
    "495065-495065",
    "495067-495067",
    "495090-495094",
    "498824-498824",
    "499806-499806",
    "499844-499846",
    "499902-499902",
    "[CHINA UNION PAY;;;;]",
    "622126-622925",
    "624000-626999",
    "628200-628899",
    "[DINERS CLUB INTERNATIONAL;;;;]",
    "300000-305999",
    "309500-309599",
    "360000-369999",
    "380000-389999",
    "[DISCOVER;;;;]",
    "601100-601109",
    "601120-601149",
    "601174-601174",
    "601177-601179",
    "601186-601199",
    "644000-659999",
    "[JCB;;CREDIT;;]",
    "352800-358999",
    "[AMERICAN EXPRESS;;;;]",
    "340000-349999",
    "370000-379999",
    "[MASTERCARD;;DEBIT;;]",
    "512746-512746",
    "516001-516001",
    "516730-516979",
    "517000-517049",
    "524342-524342",
    "527591-527591",
    "535110-535309",
    "535420-535819",
    "537210-537609",
    "557347-557496",
    "557498-557547",
    "[SOLO;;DEBIT;;]",
    "676700-676799",
    "633400-633499",
    "[SWITCH/MAESTRO;;DEBIT;;]",
    "633110-633110",
    "564182-564182",
    "490300-490399",
    "490500-490599",
    "491100-491199",
    "493600-493699",
    "633300-633399",
    "675900-675999",
    "[LASER;;;;]",
    "630400-630499",
    "670600-670699",
    "677100-677199",
    "670900-670999",
    "[BANKCARD(INACTIVE);;;;]",
    "560221-560225",
    "561000-561099",
    "[DINERS CLUB ENROUTE(INACTIVE);;;;]",
    "201400-201499",
    "214900-214999",
    "[MAESTRO;;DEBIT;;]",
    "500000-509999",
    "560000-589999",
    "600000-699999",
    "[VISA;;;;]",
    "400000-499999",
    "[MASTERCARD;;;;]",
    "510000-559999",
    "[UK FUEL CARD;;;;]",
    "700004-700004",
    "700035-700035",
    "700064-700064",
    "700099-700099",
    "700516-700518",
    "707666-707666",
    "707865-707865",
    "707867-707867",
    "707922-707922",
    "707944-707944",
    "707953-707954",
    "708007-708007",
    "708032-708032",
    "708173-708173",
    "708224-708224",
    "708230-708230",
    "708251-708252",
    "708352-708352",
    "708362-708362",
    "789649-789649",
    "789671-789674",
    "789712-789712",
    "789719-789719",
    "937231-937231",
    "[CHJONES FUEL CARD;;;;]",
    "700025-700025",
    "700047-700048",
    "707139-707139",
    "707630-707630",
    "707821-707821",
    "707830-707830",
    "707880-707880",
    "707887-707887",
    "707915-707915",
    "708237-708237",
    "708284-708284",
    "708306-708307",
    "708317-708318",
    "789666-789667",
    "[RED FUEL CARD;;;;]",
    "700045-700045",
    "707807-707807",
    "707871-707871",
    "708013-708013",
    "708050-708050",
    "708166-708166",
    "708218-708218",
    "708227-708227",
    "720000-720000",
    "789659-789659",
    "789718-789718",
    "[PHH FUEL CARD;;;;]",
    "706600-706699",
    "707124-707124",
    "707169-707169",
    "707200-707299",
    "[RED LIQUID FUEL CARD;;;;]",
    "707665-707665",
    "[RBS GIFT CARD;;;;]",
    "982613-982613",
    "[GE CAPITAL;;;;]",
    "982615-982615",
};

namespace {

constexpr std::string_view kUnknownBrand = "UNKNOWN BRAND";
constexpr size_t kMaxFieldLength = 255;

// Characters [pos, pos + n) of text, fewer (or none) where text is shorter.
std::string_view Part(std::string_view text, size_t pos, size_t n) {
  // substr throws when pos lies beyond the end, so a line too short to hold a range end must be
  // caught here and gives an empty view.
  if (pos >= text.size()) return std::string_view();
  return text.substr(pos, n);
}

// The next header field: the text before the first ";" of *rest, which loses it and the ";".
// Without a ";" the field is empty and *rest stays as it is.
std::string TakeHeaderField(std::string_view* rest) {
  const size_t p = rest->find(';');
  if (p == std::string_view::npos) return std::string();
  // Only the copy is cut to kMaxFieldLength; the whole field and its ";" are dropped from *rest,
  // so the next field still starts in the right place.
  std::string field(rest->substr(0, std::min(p, kMaxFieldLength)));
  rest->remove_prefix(p + 1);
  return field;
}

}  // namespace

// Ranges that stand before the first header carry group 0, which leaves their entries unclaimed.
// Blank lines and lines starting with "#" are skipped but still counted in the line number,
// starting at 1, that RangeError receives.
BrandIndex::BrandIndex(std::span<const std::string_view> lines) : index_(kBinCount, 0) {
  groups_.push_back(BrandGroup{std::string(kUnknownBrand), {}, {}, {}});
  uint8_t group = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = UpperTrimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // groups_ already holds the unknown group, so this lets kMaxGroups headers through and
      // throws on the next one. The limit matters because index_ entries store the group number in
      // a uint8_t.
      if (groups_.size() > kMaxGroups) throw RangeError(static_cast<int64_t>(i) + 1);
      std::string_view rest(line);
      // With the bracket gone, "[VISA;;;ATM ONLY;]" gives Brand "VISA", empty Column3 and Type1,
      // and Type2 "ATM ONLY". The last ";" is needed: without it Type2 would come out empty.
      rest.remove_prefix(1);
      BrandGroup g;
      g.Brand = TakeHeaderField(&rest);
      g.Column3 = TakeHeaderField(&rest);
      g.Type1 = TakeHeaderField(&rest);
      g.Type2 = TakeHeaderField(&rest);
      groups_.push_back(std::move(g));
      group = static_cast<uint8_t>(groups_.size() - 1);
      continue;
    }
    const int64_t first = ReadBinValue(Part(line, 0, 6));
    if (first == 0) continue;
    const int64_t last = ReadBinValue(Part(line, 7, 6));  // the seventh character is not examined
    if (last == 0 || last < first) continue;
    // Tested before the loop because a value outside 0 to kBinCount - 1 would index past index_. A
    // range whose end lies below its start has been skipped by now and raises no error.
    if (first < 0 || last >= kBinCount) throw RangeError(static_cast<int64_t>(i) + 1);
    for (int64_t b = first; b <= last; ++b) {
      uint8_t& entry = index_[static_cast<size_t>(b)];
      // An entry is written only while it is still 0, which is what makes the first range win. In
      // the built-in table 490300 goes to the VISA "ATM ONLY" group, 490302 is left for
      // SWITCH/MAESTRO's 490300-490399, and the closing VISA range 400000-499999 changes neither.
      if (entry == 0) entry = group;
    }
  }
}

// Values outside the array give 0, the same answer as a BIN that no range claimed. Unlike
// LookupBrandGroup, this applies no lower limit of 200000.
int BrandIndex::GroupNumberOf(int64_t v) const {
  if (v < 0 || v >= kBinCount) return 0;
  return index_[static_cast<size_t>(v)];
}

// The reference points into groups_, so it is valid only as long as this index is. Text that is
// not exactly six digits takes the slower way through ReadBinValue.
const BrandGroup& BrandIndex::LookupBrandGroup(std::string_view bin_text) const {
  int64_t v = 0;
  bool digits = bin_text.size() == 6;
  if (digits) {  // the usual Bin: six decimal digits
    for (const char c : bin_text) {
      // Characters below "0" wrap round to large unsigned values, so the single test d < 10
      // rejects both sides. v may then hold nonsense, but it is replaced after the loop.
      const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
      digits &= d < 10;
      v = v * 10 + d;
    }
  }
  if (!digits) v = ReadBinValue(bin_text);
  // Slot 0 stays unclaimed because the constructor skips ranges that start at 0, so sending
  // out-of-range values there yields groups_[0], the unknown brand. It also keeps the array access
  // below within bounds.
  if (v < 200000 || v > 999999) v = 0;
  return groups_[index_[static_cast<size_t>(v)]];
}

// The function-local static is built by the first caller, and the language makes concurrent first
// calls wait for it. The returned reference stays valid until static objects are destroyed at
// program exit.
const BrandIndex& BuildBrandIndex() {
  static const BrandIndex index(BrandRangeTable);
  return index;
}

const BrandGroup& LookupBrandGroup(std::string_view bin_text) {
  return BuildBrandIndex().LookupBrandGroup(bin_text);
}

}  // namespace dravello
