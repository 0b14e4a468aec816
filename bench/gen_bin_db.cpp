// gen_bin_db: writes a made-up but realistic BIN database file, the same bytes for the same options
// on every machine.
//
// Lines are "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL" in Windows-1252
// with CR LF breaks, in ascending BIN order as real BIN lists are. BINs come in runs of one issuer
// (same bank, country and mostly the same card types), spread over 100000..999999 (--min-bin),
// so over every range of the built-in brand table and the stretches it does not cover. At least
// one run of every brand group of the table is always included. A small share of BINs appear on
// two neighbouring lines (a later correction; the loader keeps the later line). Countries come
// from the built-in country list, with a few names outside it; bank names are invented.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/gen_output.h"
#include "bench/random.h"
#include "data/brand_index.h"
#include "data/tables/iso_countries.h"

namespace {

// The top of the six-digit range. It bounds the loops in Generate, sizes the array of forced
// values there and limits --min-bin. DigitWeight divides by 100000 into a table of ten entries, so
// a higher value here would read past that table.
constexpr int kHighestBin = 999999;

using dravello::bench::Random;

// A choice for Pick. The weights of one list are relative and need not add up to 100.
struct Weighted {
  std::string_view text;
  int weight;
};

// Draws one text in proportion to its weight, using one random number. The number r is below the
// sum of the weights, and each entry that is passed over takes its own weight off r. With SOLO 70
// and MAESTRO 30, r = 75 fails 75 < 70, becomes 5 and then lands on MAESTRO. The view that is
// returned points at the text of the list, so the lists must have static storage, as the ones here
// do.
template <size_t N>
std::string_view Pick(Random& rng, const std::array<Weighted, N>& choices) {
  int total = 0;
  for (const Weighted& c : choices)
    total += c.weight;
  int r = static_cast<int>(rng.Below(static_cast<uint64_t>(total)));
  for (const Weighted& c : choices) {
    if (r < c.weight) return c.text;
    r -= c.weight;
  }
  // Keeps the function well formed. Since r starts below the total, the loop has already returned
  // by then.
  return choices.back().text;
}

// Gives each item the same chance. The vector must not be empty, and the reference is valid as
// long as the vector keeps its elements in place.
template <typename T>
const T& PickOne(Random& rng, const std::vector<T>& items) {
  return items[rng.Below(items.size())];
}

// ---- countries ----------------------------------------------------------------------------------

struct Country {
  std::string_view name;  // empty: a record without country
  std::string_view alpha2;
  std::string_view alpha3;
  std::string_view numeric;
  // nullptr when CallingCode has no entry for the country. PhoneOf then invents a prefix.
  const char* calling_code;  // for invented phone numbers
};

// The countries that issue most cards, with their share in per mille of the runs that have one.
constexpr std::array<std::pair<std::string_view, int>, 40> kMainCountries = {{
    {"UNITED STATES", 430},
    {"CHINA", 45},
    {"CANADA", 42},
    {"JAPAN", 36},
    {"INDIA", 30},
    {"BRAZIL", 22},
    {"UNITED KINGDOM", 21},
    {"RUSSIAN FEDERATION", 18},
    {"GERMANY", 14},
    {"KOREA, REPUBLIC OF", 12},
    {"SPAIN", 11},
    {"FRANCE", 11},
    {"ITALY", 9},
    {"AUSTRALIA", 8},
    {"MEXICO", 7},
    {"ARGENTINA", 6},
    {"TURKEY", 6},
    {"HONG KONG", 5},
    {"UKRAINE", 5},
    {"COLOMBIA", 5},
    {"CHILE", 5},
    {"POLAND", 5},
    {"UNITED ARAB EMIRATES", 4},
    {"SINGAPORE", 4},
    {"TAIWAN, PROVINCE OF CHINA", 4},
    {"DENMARK", 3},
    {"AUSTRIA", 3},
    {"MALAYSIA", 3},
    {"NETHERLANDS", 3},
    {"SOUTH AFRICA", 3},
    {"FINLAND", 3},
    {"EGYPT", 3},
    {"SWITZERLAND", 3},
    {"ROMANIA", 3},
    {"COSTA RICA", 3},
    {"IRELAND", 3},
    {"INDONESIA", 2},
    {"VIET NAM", 2},
    {"NIGERIA", 2},
    {"SWEDEN", 2},
}};

// Names that real files carry but the built-in list lacks.
constexpr std::array<Country, 4> kOutsideCountries = {{
    {"SOUTH SUDAN", "SS", "SSD", "728", "211"},
    {"CURACAO", "CW", "CUW", "531", "599"},
    {"SINT MAARTEN (DUTCH PART)", "SX", "SXM", "534", "1721"},
    {"SAINT BARTHELEMY", "BL", "BLM", "652", "590"},
}};

// Returns nullptr for a country without an entry, so callers must test the result before they
// build a string from it. The rows of kOutsideCountries carry their code themselves and do not
// come through here.
const char* CallingCode(std::string_view alpha2) {
  static const std::map<std::string_view, const char*> codes = {
      {"US", "1"},   {"CA", "1"},  {"GB", "44"},  {"DE", "49"},  {"FR", "33"},  {"ES", "34"},
      {"IT", "39"},  {"BR", "55"}, {"MX", "52"},  {"IN", "91"},  {"CN", "86"},  {"JP", "81"},
      {"RU", "7"},   {"AU", "61"}, {"KR", "82"},  {"TR", "90"},  {"AR", "54"},  {"CO", "57"},
      {"CL", "56"},  {"PL", "48"}, {"UA", "380"}, {"AE", "971"}, {"SG", "65"},  {"HK", "852"},
      {"TW", "886"}, {"DK", "45"}, {"AT", "43"},  {"MY", "60"},  {"NL", "31"},  {"ZA", "27"},
      {"FI", "358"}, {"EG", "20"}, {"CH", "41"},  {"RO", "40"},  {"CR", "506"}, {"IE", "353"},
      {"ID", "62"},  {"VN", "84"}, {"NG", "234"}, {"SE", "46"},  {"NO", "47"},  {"PT", "351"},
  };
  const auto it = codes.find(alpha2);
  return it == codes.end() ? nullptr : it->second;
}

// Holds the built-in countries twice: by name for the weighted lists, and in a vector for an even
// draw. Neither changes after the constructor, so the references that Named and Draw return stay
// valid as long as the table, and a Run can keep plain pointers to them.
class CountryTable {
 public:
  CountryTable() {
    for (const dravello::TypeIsoRecord& row : dravello::IsoCountries) {
      // The first row of a name wins. Skipping repeats here also keeps them out of all_, so a
      // country listed twice does not get a double chance in Draw.
      if (by_name_.count(row.CountryName) != 0) continue;
      const Country c{row.CountryName, row.Alpha2, row.Alpha3, row.NumericCode,
                      CallingCode(row.Alpha2)};
      by_name_[row.CountryName] = c;
      all_.push_back(c);
    }
    // Summed rather than written as a constant, so that the weights can be edited freely. They now
    // add up to 806, which gives the United States 430 / 806, about 53 percent, of the draws that
    // use this list.
    for (const auto& [name, weight] : kMainCountries)
      main_total_ += weight;
  }

  // Throws std::out_of_range for an unknown name. The names in kMainCountries and in HomeCountry
  // must therefore match the spelling of the built-in list to the letter.
  const Country& Named(std::string_view name) const { return by_name_.at(name); }

  // A country for a run: mostly the main issuing countries, sometimes any row of the list, rarely
  // a name outside it.
  const Country& Draw(Random& rng) const {
    const double r = rng.Unit();
    // One number r splits the cases: 0.5 percent for the names outside the list, the next 7
    // percent for an even draw over the list, and the remaining 92.5 percent for the main
    // countries.
    if (r < 0.005) return kOutsideCountries[rng.Below(kOutsideCountries.size())];
    if (r < 0.075) return PickOne(rng, all_);
    // The same walk as in Pick. For w = 480, the United States take off 430 and China 45, which
    // leaves 5, and 5 < 42 selects Canada.
    int w = static_cast<int>(rng.Below(static_cast<uint64_t>(main_total_)));
    for (const auto& [name, weight] : kMainCountries) {
      if (w < weight) return Named(name);
      w -= weight;
    }
    return Named("UNITED STATES");
  }

 private:
  std::map<std::string_view, Country> by_name_;
  std::vector<Country> all_;
  int main_total_ = 0;
};

// ---- invented issuer names ---------------------------------------------------------------------

enum class Language {
  kEnglish,
  kSpanish,
  kPortuguese,
  kFrench,
  kGerman,
  kNordic,
  kItalian,
  kOther
};

// Chooses the style of the invented names. A country has one language here, so Canada counts as
// English and Switzerland as German. Codes that are not listed, and the empty code of a record
// without country, give kOther.
Language LanguageOf(std::string_view alpha2) {
  static const std::map<std::string_view, Language> languages = {
      {"US", Language::kEnglish},    {"GB", Language::kEnglish},    {"CA", Language::kEnglish},
      {"AU", Language::kEnglish},    {"NZ", Language::kEnglish},    {"IE", Language::kEnglish},
      {"ZA", Language::kEnglish},    {"SG", Language::kEnglish},    {"HK", Language::kEnglish},
      {"ES", Language::kSpanish},    {"MX", Language::kSpanish},    {"AR", Language::kSpanish},
      {"CO", Language::kSpanish},    {"CL", Language::kSpanish},    {"PE", Language::kSpanish},
      {"CR", Language::kSpanish},    {"UY", Language::kSpanish},    {"EC", Language::kSpanish},
      {"GT", Language::kSpanish},    {"PA", Language::kSpanish},    {"DO", Language::kSpanish},
      {"BR", Language::kPortuguese}, {"PT", Language::kPortuguese}, {"AO", Language::kPortuguese},
      {"MZ", Language::kPortuguese}, {"FR", Language::kFrench},     {"BE", Language::kFrench},
      {"LU", Language::kFrench},     {"MC", Language::kFrench},     {"SN", Language::kFrench},
      {"CI", Language::kFrench},     {"MA", Language::kFrench},     {"TN", Language::kFrench},
      {"DE", Language::kGerman},     {"AT", Language::kGerman},     {"CH", Language::kGerman},
      {"LI", Language::kGerman},     {"SE", Language::kNordic},     {"NO", Language::kNordic},
      {"DK", Language::kNordic},     {"FI", Language::kNordic},     {"IS", Language::kNordic},
      {"IT", Language::kItalian},    {"SM", Language::kItalian},
  };
  const auto it = languages.find(alpha2);
  return it == languages.end() ? Language::kOther : it->second;
}

// A made-up place name such as "VELMORTON"; some carry a Windows-1252 letter.
std::string PlaceName(Random& rng, Language language) {
  static constexpr std::array<Weighted, 24> kOnsets = {{
      {"B", 4}, {"BR", 2}, {"C", 3}, {"D", 4}, {"F", 2}, {"G", 3},  {"GR", 1}, {"H", 3},
      {"K", 3}, {"L", 4},  {"M", 4}, {"N", 3}, {"P", 3}, {"R", 4},  {"S", 4},  {"ST", 1},
      {"T", 4}, {"TR", 1}, {"V", 3}, {"W", 2}, {"Z", 1}, {"SH", 1}, {"CL", 1}, {"", 2},
  }};
  static constexpr std::array<Weighted, 8> kVowels = {{
      {"A", 6},
      {"E", 5},
      {"I", 4},
      {"O", 5},
      {"U", 2},
      {"AI", 1},
      {"EA", 1},
      {"OU", 1},
  }};
  static constexpr std::array<Weighted, 9> kCodas = {{
      {"", 12},
      {"N", 3},
      {"R", 3},
      {"L", 3},
      {"S", 2},
      {"M", 1},
      {"ND", 1},
      {"RN", 1},
      {"LT", 1},
  }};
  std::string name;
  // Two syllables in 70 percent of names, otherwise three. The number also decides below whether
  // the name may take a typical ending of the language.
  const int syllables = rng.Chance(0.7) ? 2 : 3;
  for (int i = 0; i < syllables; ++i) {
    std::string_view onset = Pick(rng, kOnsets);
    // An empty onset inside the name would put two vowel groups side by side, so it is replaced by
    // L. L is thus somewhat more frequent in later syllables than its weight says.
    if (i > 0 && onset.empty()) onset = "L";  // only a name may begin with a vowel
    name += onset;
    name += Pick(rng, kVowels);
    // The last syllable always draws a coda, an earlier one in a quarter of cases. The draw can
    // still give nothing, since the empty coda has 12 of the 27 weights. VELMORTON is VEL and MOR,
    // both with a coda, plus the ending TON.
    if (i + 1 == syllables || rng.Chance(0.25)) name += Pick(rng, kCodas);
  }
  static constexpr std::array<std::string_view, 8> kEnglishEnds = {
      "TON", "FIELD", "BROOK", "WOOD", "VALE", "FORD", "MOOR", "BRIDGE"};
  static constexpr std::array<std::string_view, 6> kSpanishEnds = {"ERA", "ADO", "ILLA",
                                                                   "ANA", "EJO", "\xD3N"};
  // The bytes are Windows-1252: \xDC is U with diaeresis and \xC4 is A with diaeresis. A hex
  // escape takes in as many hex digits as follow it, and C is one, so the literal has to be split
  // after \xDC. In the last entry an L follows, which is not a hex digit, and no split is needed.
  static constexpr std::array<std::string_view, 7> kGermanEnds = {"BURG",
                                                                  "HEIM",
                                                                  "STEIN",
                                                                  "BACH",
                                                                  "DORF",
                                                                  "BR\xDC"
                                                                  "CK",
                                                                  "T\xC4L"};
  static constexpr std::array<std::string_view, 6> kNordicEnds = {"STAD",  "HOLM", "VIK",
                                                                  "\xC5S", "BY",   "L\xD6V"};
  static constexpr std::array<std::string_view, 5> kRomanceEnds = {"ONE", "ELLA", "ANO", "INO",
                                                                   "\xC8S"};
  // Names of three syllables are long enough and take no ending. The test on the syllables comes
  // first, so they do not use up a random number here either. For kOther the number is drawn, but
  // nothing is added.
  if (syllables == 2 && rng.Chance(0.5)) {
    switch (language) {
      case Language::kEnglish:
        name += kEnglishEnds[rng.Below(kEnglishEnds.size())];
        break;
      case Language::kSpanish:
      case Language::kPortuguese:
        name += kSpanishEnds[rng.Below(kSpanishEnds.size())];
        break;
      case Language::kGerman:
        name += kGermanEnds[rng.Below(kGermanEnds.size())];
        break;
      case Language::kNordic:
        name += kNordicEnds[rng.Below(kNordicEnds.size())];
        break;
      case Language::kFrench:
      case Language::kItalian:
        name += kRomanceEnds[rng.Below(kRomanceEnds.size())];
        break;
      case Language::kOther:
        break;
    }
  }
  return name;
}

// Fills {P} of a pattern with a place name.
std::string Fill(std::string_view pattern, const std::string& place) {
  std::string out;
  const size_t at = pattern.find("{P}");
  // A pattern without the mark is returned as it is and the place is dropped. If a pattern had
  // several marks, the first would be replaced and the others would stay in the text.
  if (at == std::string_view::npos) return std::string(pattern);
  out.append(pattern.substr(0, at));
  out.append(place);
  out.append(pattern.substr(at + 3));
  return out;
}

// Draws a place, then a pattern of the language, then in some languages a legal form. The patterns
// are weighted within their own language, and the place may already end in a typical syllable such
// as BURG.
std::string BankName(Random& rng, Language language, std::string_view alpha2) {
  const std::string place = PlaceName(rng, language);
  switch (language) {
    case Language::kEnglish: {
      static constexpr std::array<Weighted, 10> kPatterns = {{
          {"{P} NATIONAL BANK", 5},
          {"FIRST {P} BANK", 3},
          {"{P} SAVINGS BANK", 3},
          {"{P} FEDERAL CREDIT UNION", 6},
          {"{P} CREDIT UNION", 3},
          {"{P} BANK AND TRUST COMPANY", 3},
          {"BANK OF {P}", 2},
          {"{P} COMMUNITY BANK", 3},
          {"{P} FINANCIAL SERVICES", 2},
          {"{P} STATE BANK", 2},
      }};
      std::string name = Fill(Pick(rng, kPatterns), place);
      // Credit unions are not national banks, so they get no N.A. They have 9 of the 32 weights
      // above, which leaves 23 / 32 x 0.3, about 22 percent, of the names in the United States
      // with the suffix.
      if (alpha2 == "US" && name.find("CREDIT UNION") == std::string::npos && rng.Chance(0.3)) {
        name += ", N.A.";
      } else if (alpha2 == "GB" && rng.Chance(0.5)) {
        name += rng.Chance(0.5) ? " PLC" : ", LTD.";
      }
      return name;
    }
    case Language::kSpanish: {
      // The literals are split after \xC9 because the D of the next part is a hex digit and would
      // otherwise be read as part of the escape. The Portuguese patterns below need the same
      // split.
      static constexpr std::array<Weighted, 6> kPatterns = {{
          {"BANCO {P}", 5},
          {"BANCO DE CR\xC9"
           "DITO DE {P}",
           2},
          {"CAJA RURAL DE {P}", 2},
          {"BANCO REGIONAL DE {P}", 2},
          {"COOPERATIVA DE AHORRO Y CR\xC9"
           "DITO {P}",
           1},
          {"FINANCIERA {P}", 1},
      }};
      std::string name = Fill(Pick(rng, kPatterns), place);
      if (rng.Chance(0.5)) name += ", S.A.";
      return name;
    }
    case Language::kPortuguese: {
      static constexpr std::array<Weighted, 4> kPatterns = {{
          {"BANCO {P}", 5},
          {"CAIXA DE CR\xC9"
           "DITO {P}",
           2},
          {"COOPERATIVA DE CR\xC9"
           "DITO DE {P}",
           2},
          {"BANCO COMERCIAL DE {P}", 2},
      }};
      std::string name = Fill(Pick(rng, kPatterns), place);
      if (rng.Chance(0.5)) name += " S.A.";
      return name;
    }
    case Language::kFrench: {
      static constexpr std::array<Weighted, 4> kPatterns = {{
          {"BANQUE {P}", 4},
          {"BANQUE R\xC9GIONALE DE {P}", 2},
          {"CAISSE D'\xC9PARGNE DE {P}", 2},
          {"SOCI\xC9T\xC9 FINANCI\xC8RE DE {P}", 1},
      }};
      return Fill(Pick(rng, kPatterns), place);
    }
    case Language::kGerman: {
      static constexpr std::array<Weighted, 5> kPatterns = {{
          {"SPARKASSE {P}", 4},
          {"VOLKSBANK {P} EG", 3},
          {"{P} BANK AG", 3},
          {"BANKHAUS {P}", 1},
          {"KREDITINSTITUT {P} GMBH", 1},
      }};
      return Fill(Pick(rng, kPatterns), place);
    }
    case Language::kNordic: {
      static constexpr std::array<Weighted, 4> kPatterns = {{
          {"{P} SPARBANK", 3},
          {"{P} SPAREBANK", 3},
          {"{P} ANDELSKASSE", 2},
          {"{P} BANK A/S", 2},
      }};
      return Fill(Pick(rng, kPatterns), place);
    }
    case Language::kItalian: {
      static constexpr std::array<Weighted, 3> kPatterns = {{
          {"BANCA {P}", 3},
          {"CASSA DI RISPARMIO DI {P}", 2},
          {"BANCA DI CREDITO COOPERATIVO DI {P}", 2},
      }};
      std::string name = Fill(Pick(rng, kPatterns), place);
      if (rng.Chance(0.4)) name += " S.P.A.";
      return name;
    }
    case Language::kOther:
      break;
  }
  // Reached for kOther alone, since the other cases return from the switch. The names are plain
  // English because no word list exists for these countries.
  static constexpr std::array<Weighted, 6> kPatterns = {{
      {"{P} BANK", 4},
      {"BANK OF {P}", 2},
      {"{P} COMMERCIAL BANK", 3},
      {"{P} DEVELOPMENT BANK", 1},
      {"{P} INTERNATIONAL BANK", 2},
      {"{P} INVESTMENT BANK", 1},
  }};
  std::string name = Fill(Pick(rng, kPatterns), place);
  if (rng.Chance(0.4)) name += rng.Chance(0.5) ? " LIMITED" : ", LTD.";
  return name;
}

// Issuers that are not banks, by the kind of card.
std::string IssuerName(Random& rng, std::string_view brand, Language language,
                       std::string_view alpha2) {
  // Drawn before the brand is looked at, even if the function ends in BankName, which draws a
  // place of its own. Moving this line would shift the random numbers that follow and so change
  // the output for a given seed.
  const std::string place = PlaceName(rng, language);
  if (brand == "UATP") return Fill(rng.Chance(0.5) ? "{P} AIRWAYS" : "{P} AIR", place);
  // The search for FUEL covers the brands that contain the word, so a new one needs no entry here.
  // WEXCARD and VOYAGER lack the word and are named one by one. IssuerPool::Draw uses the same set
  // of brands and must be kept in step.
  if (brand.find("FUEL") != std::string_view::npos || brand == "WEXCARD" || brand == "VOYAGER") {
    return Fill(rng.Chance(0.5) ? "{P} FUELS LTD." : "{P} FLEET SERVICES", place);
  }
  if (brand == "EBT") return Fill("{P} COUNTY HUMAN SERVICES", place);
  // The remaining 40 percent of private label issuers fall through to BankName and look like
  // ordinary banks.
  if (brand == "PRIVATE LABEL" && rng.Chance(0.6)) {
    static constexpr std::array<Weighted, 4> kPatterns = {{
        {"{P} RETAIL FINANCE", 2},
        {"{P} STORES CREDIT", 2},
        {"{P} PAYMENTS, INC.", 2},
        {"{P} GIFT CARD SERVICES", 1},
    }};
    return Fill(Pick(rng, kPatterns), place);
  }
  return BankName(rng, language, alpha2);
}

// The web address of an issuer, under the reserved example domain.
std::string UrlOf(Random& rng, const std::string& name) {
  std::string slug;
  for (const char c : name) {
    // Keeps the letters A to Z alone. Spaces, punctuation and the Windows-1252 letters drop out,
    // so the host name is plain ASCII.
    if (c >= 'A' && c <= 'Z') slug.push_back(static_cast<char>(c - 'A' + 'a'));
    // Cuts at a word end once 12 letters are there. VELMORTON NATIONAL BANK has 9 letters at the
    // first space and goes on, then 17 at the second and stops, which gives velmortonnational.
    // Different issuers can therefore share a host name.
    if (c == ' ' && slug.size() >= 12) break;
  }
  if (slug.empty()) slug = "issuer";
  return (rng.Chance(0.6) ? "https://www." : "http://www.") + slug + ".example";
}

// Makes a toll-free number for 40 percent of the draws with code 1, otherwise a plus sign, the
// country code and 8 to 10 random digits. The length does not depend on the country.
std::string PhoneOf(Random& rng, const Country& country) {
  std::string phone;
  const char* code = country.calling_code;
  // The test for nullptr has to come first, because a string_view must not be made from a null
  // pointer. The comparison is with the whole code, so 1721 does not count as 1.
  if (code != nullptr && std::string_view(code) == "1" && rng.Chance(0.4)) {
    phone = "1-800-";
    for (int i = 0; i < 3; ++i)
      phone.push_back(static_cast<char>('0' + rng.Below(10)));
    phone.push_back('-');
    for (int i = 0; i < 4; ++i)
      phone.push_back(static_cast<char>('0' + rng.Below(10)));
    return phone;
  }
  phone = "+";
  // Without a known code the prefix is a random number from 200 to 899, which need not belong to
  // any country. Records without country take this way too.
  phone += code != nullptr ? code : std::to_string(200 + rng.Below(700));
  const int digits = 8 + static_cast<int>(rng.Below(3));
  for (int i = 0; i < digits; ++i)
    phone.push_back(static_cast<char>('0' + rng.Below(10)));
  return phone;
}

// ---- brands and card types ---------------------------------------------------------------------

// The brand that the file states for a run that starts at BIN v of brand group `group`: mostly
// the scheme that the built-in table gives, now and then another that real files show there.
std::string_view FileBrand(Random& rng, int group, int v) {
  switch (group) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 17: {
      // The weights add up to 98. Pick divides by the real sum, so VISA gets 95 / 98, about 97
      // percent.
      static constexpr std::array<Weighted, 3> k = {
          {{"VISA", 95}, {"VISA/DANKORT", 2}, {"ELECTRON", 1}}};
      return Pick(rng, k);
    }
    case 5: {
      static constexpr std::array<Weighted, 2> k = {{{"CHINA UNION PAY", 97}, {"DISCOVER", 3}}};
      return Pick(rng, k);
    }
    case 6:
      return "DINERS CLUB INTERNATIONAL";
    case 7: {
      static constexpr std::array<Weighted, 3> k = {
          {{"DISCOVER", 90}, {"RUPAY", 5}, {"DINERS CLUB INTERNATIONAL", 5}}};
      return Pick(rng, k);
    }
    case 8: {
      static constexpr std::array<Weighted, 2> k = {{{"JCB", 95}, {"JCB/RUPAY", 5}}};
      return Pick(rng, k);
    }
    case 9:
      return "AMERICAN EXPRESS";
    case 10:
    case 18: {
      static constexpr std::array<Weighted, 4> k = {
          {{"MASTERCARD", 92}, {"MAESTRO", 3}, {"CIRRUS", 3}, {"ELO", 2}}};
      return Pick(rng, k);
    }
    case 11: {
      static constexpr std::array<Weighted, 2> k = {{{"SOLO", 70}, {"MAESTRO", 30}}};
      return Pick(rng, k);
    }
    case 12: {
      static constexpr std::array<Weighted, 3> k = {
          {{"SWITCH/MAESTRO", 50}, {"MAESTRO", 30}, {"VISA", 20}}};
      return Pick(rng, k);
    }
    case 13: {
      static constexpr std::array<Weighted, 2> k = {{{"LASER", 80}, {"MAESTRO", 20}}};
      return Pick(rng, k);
    }
    case 14: {
      static constexpr std::array<Weighted, 2> k = {{{"BANKCARD", 60}, {"MASTERCARD", 40}}};
      return Pick(rng, k);
    }
    case 15: {
      static constexpr std::array<Weighted, 2> k = {
          {{"DINERS CLUB ENROUTE", 60}, {"DINERS CLUB INTERNATIONAL", 40}}};
      return Pick(rng, k);
    }
    case 16: {
      static constexpr std::array<Weighted, 7> k = {{{"MAESTRO", 60},
                                                     {"RUPAY", 10},
                                                     {"ELO", 5},
                                                     {"CIRRUS", 5},
                                                     {"PRIVATE LABEL", 10},
                                                     {"GIROCARD", 5},
                                                     {"EBT", 5}}};
      return Pick(rng, k);
    }
    case 19:
      return rng.Chance(0.9) ? "UK FUEL CARD" : "PRIVATE LABEL";
    case 20:
      return rng.Chance(0.9) ? "CHJONES FUEL CARD" : "PRIVATE LABEL";
    case 21:
      return rng.Chance(0.9) ? "RED FUEL CARD" : "PRIVATE LABEL";
    case 22:
      return rng.Chance(0.9) ? "PHH FUEL CARD" : "PRIVATE LABEL";
    case 23:
      return "RED LIQUID FUEL CARD";
    case 24:
      return "RBS GIFT CARD";
    case 25:
      return "GE CAPITAL";
    // A group number without a case above leaves the switch and is decided by the value of v
    // alone. The covered groups do not look at v.
    default:
      break;
  }
  // Stretches that the table does not cover.
  if (v < 200000) {
    static constexpr std::array<Weighted, 4> k = {
        {{"PRIVATE LABEL", 40}, {"UATP", 25}, {"LOCAL BRAND", 20}, {"EBT", 15}}};
    return Pick(rng, k);
  }
  // This range and the next lie below 300000, so they must be tested before the general test for
  // that bound. The brand follows from the first BIN of the run: a run that starts at 220400 keeps
  // it where it goes on past 220499.
  if (v >= 220000 && v <= 220499) return "NSPK MIR";
  if (v >= 222100 && v <= 272099) return "MASTERCARD";
  if (v < 300000) {
    static constexpr std::array<Weighted, 3> k = {
        {{"PRIVATE LABEL", 50}, {"LOCAL BRAND", 30}, {"EBT", 20}}};
    return Pick(rng, k);
  }
  if (v < 400000) {
    static constexpr std::array<Weighted, 3> k = {
        {{"DINERS CLUB INTERNATIONAL", 60}, {"JCB", 20}, {"PRIVATE LABEL", 20}}};
    return Pick(rng, k);
  }
  if (v < 800000) {
    static constexpr std::array<Weighted, 5> k = {{{"PRIVATE LABEL", 40},
                                                   {"LOCAL BRAND", 25},
                                                   {"WEXCARD", 15},
                                                   {"VOYAGER", 10},
                                                   {"CARNET", 10}}};
    return Pick(rng, k);
  }
  if (v < 900000) {
    static constexpr std::array<Weighted, 4> k = {
        {{"RUPAY", 40}, {"CHINA UNION PAY", 20}, {"PRIVATE LABEL", 20}, {"LOCAL BRAND", 20}}};
    return Pick(rng, k);
  }
  // Here v is at least 900000. The two narrow ranges come before the mixed list for the same
  // reason as above.
  if (v >= 979200 && v <= 979299) return "TROY";
  if (v >= 989100 && v <= 989199) return "DINACARD";
  static constexpr std::array<Weighted, 3> k = {
      {{"LOCAL BRAND", 50}, {"PRIVATE LABEL", 40}, {"ELO", 10}}};
  return Pick(rng, k);
}

// The country that a brand is mostly issued in, if it has one.
std::string_view HomeCountry(std::string_view brand, double* share) {
  struct Home {
    std::string_view brand;
    std::string_view country;
    double share;
  };
  // The country names go to CountryTable::Named, which throws for a name it does not know. The
  // share is not the final proportion: when the chance fails, NewRun may still draw the same
  // country. DISCOVER with 0.8 ends up at about 0.89 in the United States.
  static constexpr std::array<Home, 24> kHomes = {{
      {"JCB", "JAPAN", 0.7},
      {"JCB/RUPAY", "INDIA", 0.9},
      {"CHINA UNION PAY", "CHINA", 0.8},
      {"RUPAY", "INDIA", 0.95},
      {"ELO", "BRAZIL", 0.95},
      {"TROY", "TURKEY", 0.95},
      {"DINACARD", "SERBIA", 0.95},
      {"NSPK MIR", "RUSSIAN FEDERATION", 0.95},
      {"GIROCARD", "GERMANY", 0.95},
      {"VISA/DANKORT", "DENMARK", 0.95},
      {"SOLO", "UNITED KINGDOM", 0.9},
      {"SWITCH/MAESTRO", "UNITED KINGDOM", 0.8},
      {"LASER", "IRELAND", 0.9},
      {"UK FUEL CARD", "UNITED KINGDOM", 0.95},
      {"CHJONES FUEL CARD", "UNITED KINGDOM", 0.95},
      {"RED FUEL CARD", "UNITED KINGDOM", 0.95},
      {"PHH FUEL CARD", "UNITED KINGDOM", 0.95},
      {"RED LIQUID FUEL CARD", "UNITED KINGDOM", 0.95},
      {"RBS GIFT CARD", "UNITED KINGDOM", 0.95},
      {"GE CAPITAL", "UNITED KINGDOM", 0.9},
      {"EBT", "UNITED STATES", 0.98},
      {"DISCOVER", "UNITED STATES", 0.8},
      {"AMERICAN EXPRESS", "UNITED STATES", 0.6},
      {"DINERS CLUB INTERNATIONAL", "UNITED STATES", 0.6},
  }};
  for (const Home& h : kHomes) {
    if (h.brand == brand) {
      *share = h.share;
      return h.country;
    }
  }
  *share = 0;
  // No home country: the share is set to 0 and the name is empty. NewRun tests the name, and then
  // spends no random number on the share.
  return {};
}

// Draws the credit or debit column, left empty in one percent of the calls. The tests run from top
// to bottom and the first match decides. Searching for a word covers combined brands, so
// SWITCH/MAESTRO counts as MAESTRO, while JCB is compared whole and JCB/RUPAY falls to the general
// split of 55 percent debit.
std::string_view DrawType1(Random& rng, std::string_view brand) {
  if (rng.Chance(0.01)) return "";
  if (brand == "AMERICAN EXPRESS") {
    static constexpr std::array<Weighted, 3> k = {
        {{"CREDIT", 90}, {"CHARGE CARD", 5}, {"DEBIT", 5}}};
    return Pick(rng, k);
  }
  if (brand.find("DINERS") != std::string_view::npos || brand == "UATP") {
    return rng.Chance(0.95) ? "CREDIT" : "DEBIT";
  }
  if (brand == "JCB") return rng.Chance(0.85) ? "CREDIT" : "DEBIT";
  if (brand.find("MAESTRO") != std::string_view::npos || brand == "SOLO" || brand == "LASER" ||
      brand == "ELECTRON" || brand == "EBT" || brand == "GIROCARD" || brand == "CIRRUS" ||
      brand == "VISA/DANKORT") {
    return rng.Chance(0.97) ? "DEBIT" : "CREDIT";
  }
  if (brand.find("FUEL") != std::string_view::npos) return rng.Chance(0.7) ? "CREDIT" : "DEBIT";
  if (brand == "CHINA UNION PAY") return rng.Chance(0.6) ? "DEBIT" : "CREDIT";
  return rng.Chance(0.55) ? "DEBIT" : "CREDIT";
}

// Draws the level column from the list of the brand family. An empty text is an ordinary entry
// with a weight, so for VISA 35 of 100 draws leave the column blank. Brands without a list of
// their own, such as MAESTRO or RUPAY, take the short general list at the end.
std::string_view DrawType2(Random& rng, std::string_view brand) {
  if (brand == "VISA" || brand == "VISA/DANKORT" || brand == "ELECTRON") {
    static constexpr std::array<Weighted, 13> k = {{{"", 35},
                                                    {"CLASSIC", 20},
                                                    {"GOLD", 8},
                                                    {"PLATINUM", 8},
                                                    {"BUSINESS", 10},
                                                    {"SIGNATURE", 3},
                                                    {"INFINITE", 3},
                                                    {"ELECTRON", 2},
                                                    {"PREPAID", 4},
                                                    {"CORPORATE T&E", 2},
                                                    {"PURCHASING", 1},
                                                    {"PREPAID CLASSIC", 2},
                                                    {"TRADITIONAL", 2}}};
    return Pick(rng, k);
  }
  if (brand == "MASTERCARD" || brand == "BANKCARD") {
    static constexpr std::array<Weighted, 13> k = {{{"", 35},
                                                    {"STANDARD", 20},
                                                    {"BUSINESS", 10},
                                                    {"WORLD", 5},
                                                    {"WORLD ELITE", 3},
                                                    {"PLATINUM", 6},
                                                    {"GOLD", 4},
                                                    {"TITANIUM", 2},
                                                    {"PREPAID", 5},
                                                    {"PREPAID RELOADABLE", 3},
                                                    {"CORPORATE", 3},
                                                    {"ENHANCED", 2},
                                                    {"MIXED PRODUCT", 2}}};
    return Pick(rng, k);
  }
  if (brand == "AMERICAN EXPRESS") {
    static constexpr std::array<Weighted, 6> k = {{{"PERSONAL", 50},
                                                   {"", 20},
                                                   {"CORPORATE", 10},
                                                   {"BUSINESS", 10},
                                                   {"PLATINUM", 5},
                                                   {"GOLD", 5}}};
    return Pick(rng, k);
  }
  if (brand.find("DINERS") != std::string_view::npos) {
    static constexpr std::array<Weighted, 3> k = {{{"", 50}, {"BUSINESS", 30}, {"PERSONAL", 20}}};
    return Pick(rng, k);
  }
  if (brand == "DISCOVER") {
    static constexpr std::array<Weighted, 5> k = {
        {{"", 40}, {"PERSONAL CORE", 25}, {"BUSINESS", 15}, {"ENHANCED", 10}, {"PREPAID", 10}}};
    return Pick(rng, k);
  }
  if (brand == "JCB" || brand == "JCB/RUPAY") {
    static constexpr std::array<Weighted, 4> k = {
        {{"", 50}, {"CLASSIC", 20}, {"GOLD", 15}, {"PLATINUM", 15}}};
    return Pick(rng, k);
  }
  if (brand == "CHINA UNION PAY") {
    static constexpr std::array<Weighted, 5> k = {
        {{"", 60}, {"CLASSIC", 15}, {"GOLD", 10}, {"PLATINUM", 10}, {"JIAXIU CARD", 5}}};
    return Pick(rng, k);
  }
  if (brand.find("FUEL") != std::string_view::npos || brand == "WEXCARD" || brand == "VOYAGER") {
    static constexpr std::array<Weighted, 3> k = {
        {{"FLEET", 50}, {"CORPORATE FLEET", 30}, {"", 20}}};
    return Pick(rng, k);
  }
  if (brand == "UATP") return "UATP";
  if (brand == "PRIVATE LABEL" || brand == "LOCAL BRAND" || brand == "RBS GIFT CARD" ||
      brand == "GE CAPITAL") {
    static constexpr std::array<Weighted, 5> k = {
        {{"", 60}, {"PROPRIETARY", 15}, {"GIFT", 10}, {"PROPRIETARY ATM", 10}, {"PREPAID", 5}}};
    return Pick(rng, k);
  }
  static constexpr std::array<Weighted, 4> k = {
      {{"", 60}, {"STANDARD", 20}, {"CLASSIC", 10}, {"PREPAID", 10}}};
  return Pick(rng, k);
}

// ---- runs of one issuer ------------------------------------------------------------------------

struct Issuer {
  // An empty phone or url means that the issuer gives none, and the column stays blank. The name
  // is filled in by every path of IssuerName.
  std::string name;
  std::string phone;
  std::string url;
};

// What a bank's division or card centre adds to its name in files with long texts.
constexpr std::array<Weighted, 8> kDivisions = {{
    {" - CARD SERVICES DIVISION", 4},
    {" - CONSUMER CARD CENTRE", 3},
    {" - RETAIL BANKING AND CARD OPERATIONS", 2},
    {" (CARD ISSUING AND PAYMENT SERVICES)", 2},
    {" - INTERNATIONAL CARD PROCESSING UNIT", 1},
    {" - COMMERCIAL AND CORPORATE CARDS", 2},
    {" - PRIVATE BANKING CARDS", 1},
    {" - ISSUING", 2},
}};

// Paths of a card page on a bank's web site, for files with long texts.
constexpr std::array<Weighted, 6> kUrlPaths = {{
    {"/personal/cards/credit-cards/overview", 3},
    {"/en/personal-banking/cards/debit-card-services", 3},
    {"/business/cards/corporate-card-programme/index.html", 2},
    {"/cards", 2},
    {"/support/lost-or-stolen-card/contact-us", 1},
    {"/en/private/payment-cards/compare-all-cards?segment=retail", 1},
}};

// Issuers are reused: a country has a pool of them, the first few taking most runs.
class IssuerPool {
 public:
  // long_texts: nearly every issuer gives a phone and a web address, and names and addresses are
  // longer (a division after the bank's name, a path after the host).
  explicit IssuerPool(bool long_texts) : long_texts_(long_texts) {}

  const Issuer& Draw(Random& rng, std::string_view brand, const Country& country) {
    // These are the brands for which IssuerName can give something other than a bank. They get a
    // pool of their own per country, with keys such as "GB;UK FUEL CARD" next to "GB". In a shared
    // pool a VISA run could be given an airline or a fleet company. The other brands of a country
    // share one pool, so the same bank issues several schemes.
    const bool special = brand == "UATP" || brand == "EBT" || brand == "PRIVATE LABEL" ||
                         brand.find("FUEL") != std::string_view::npos || brand == "WEXCARD" ||
                         brand == "VOYAGER";
    std::string key(country.alpha2);
    if (special) key += std::string(";") + std::string(brand);
    std::vector<Issuer>& pool = pools_[key];
    // The United States have many more issuers than other countries, in keeping with their share
    // of the runs.
    const size_t cap = country.alpha2 == "US" ? 600 : 40;
    const double u = rng.Unit();
    // Squaring u favours the low numbers: an index below k has the probability sqrt(k / cap). With
    // a cap of 40, half of the draws fall on the first 10 issuers; with 600, on the first 150. For
    // u = 0.5 and a cap of 40 the index is 10.
    const size_t index = static_cast<size_t>(u * u * static_cast<double>(cap));
    // The pool grows up to the index that was drawn, in order, so the cap costs nothing until a
    // high index comes up. Growing can move the elements of the vector. A reference from an
    // earlier Draw on the same pool must not be used after this.
    while (pool.size() <= index)
      pool.push_back(Make(rng, brand, country));
    return pool[index];
  }

  // A new issuer of the country, in no pool.
  Issuer Make(Random& rng, std::string_view brand, const Country& country) const {
    Issuer issuer;
    // The steps below use the random numbers in a fixed order. The address is made after the name
    // is complete, because UrlOf derives the host from it, including a division if there is one.
    const Language language = LanguageOf(country.alpha2);
    issuer.name = IssuerName(rng, brand, language, country.alpha2);
    if (long_texts_) {
      if (rng.Chance(0.2)) issuer.name += Pick(rng, kDivisions);
      if (rng.Chance(0.7)) issuer.phone = PhoneOf(rng, country);
      issuer.url = UrlOf(rng, issuer.name);
      if (rng.Chance(0.15)) issuer.url += Pick(rng, kUrlPaths);
    } else {
      if (rng.Chance(0.35)) issuer.phone = PhoneOf(rng, country);
      if (rng.Chance(0.45)) issuer.url = UrlOf(rng, issuer.name);
    }
    return issuer;
  }

 private:
  bool long_texts_;
  std::map<std::string, std::vector<Issuer>> pools_;
};

// What the lines of a run have in common. It owns nothing: the texts are literals, the country
// belongs to the CountryTable or is a static record, and the issuer points into a pool. The issuer
// pointer holds until the next NewRun, which may enlarge that pool, so a run has to be written out
// before the next one is made.
struct Run {
  std::string_view brand;
  const Issuer* issuer = nullptr;  // nullptr: no bank given
  const Country* country = nullptr;
  std::string_view type1;
  std::string_view type2;
};

class Generator {
 public:
  // distinct_texts: every line has an issuer of its own, with a phone (long texts).
  Generator(uint64_t seed, bool long_texts, bool distinct_texts)
      : rng_(seed),
        long_texts_(long_texts || distinct_texts),
        distinct_texts_(distinct_texts),
        issuers_(long_texts_) {}

  // Draws the parts in the order in which they depend on each other: the brand from the group, the
  // country from the brand, the issuer from both, and the types from the brand. The country
  // pointer of the result is never null, while the issuer may be.
  Run NewRun(int group, int v) {
    Run run;
    run.brand = FileBrand(rng_, group, v);
    double home_share = 0;
    const std::string_view home = HomeCountry(run.brand, &home_share);
    // Static because the run keeps a pointer to it after this call. Its empty texts give empty
    // columns, so AppendLine needs no special case for a missing country.
    static const Country kNoCountry{"", "", "", "", nullptr};
    if (!home.empty() && rng_.Chance(home_share)) {
      run.country = &countries_.Named(home);
    } else if (rng_.Chance(0.13)) {
      run.country = &kNoCountry;
    } else {
      run.country = &countries_.Draw(rng_);
    }
    const double issuer_share = long_texts_ ? 0.72 : 0.62;
    // A record without country seldom has a bank, one in ten. Otherwise 62 percent of the runs
    // have one, or 72 percent with long texts.
    if (run.country->name.empty() ? rng_.Chance(0.1) : rng_.Chance(issuer_share)) {
      run.issuer = &issuers_.Draw(rng_, run.brand, *run.country);
    }
    run.type1 = DrawType1(rng_, run.brand);
    run.type2 = DrawType2(rng_, run.brand);
    return run;
  }

  // Appends the line of BIN v of run, with the run's card types now and then varied.
  void AppendLine(int v, const Run& run, std::string* out) {
    std::string_view type1 = run.type1;
    std::string_view type2 = run.type2;
    // Drawn anew for this line alone; the run itself stays as it was. A new draw may give the same
    // type again, so fewer lines than 5 and 15 percent really differ from their run.
    if (rng_.Chance(0.05)) type1 = DrawType1(rng_, run.brand);
    if (rng_.Chance(0.15)) type2 = DrawType2(rng_, run.brand);
    const Issuer* issuer = run.issuer;
    // Declared outside the block because issuer may point at it until the end of the line.
    Issuer own;
    if (distinct_texts_) {
      // Make leaves the pools untouched, so the issuer pointer of the run stays valid. The
      // constructor switches long texts on together with distinct texts, so Make has already set
      // an address, and a missing phone is the one thing left to add.
      own = issuers_.Make(rng_, run.brand, *run.country);
      if (own.phone.empty()) own.phone = PhoneOf(rng_, *run.country);
      issuer = &own;
    }
    char bin[8];
    // Six digits with leading zeros, needed when --min-bin is below 100000: 1234 becomes 001234.
    // The array holds the six digits and the closing zero.
    std::snprintf(bin, sizeof bin, "%06d", v);
    out->append(bin);
    out->push_back(';');
    out->append(run.brand);
    out->push_back(';');
    if (issuer != nullptr) {
      if (rng_.Chance(0.003)) {
        // Now and then a file spells a name in small letters; the loader capitalises it.
        for (const char c : issuer->name) {
          // Changes A to Z and leaves the other bytes alone, so a Windows-1252 capital stays a
          // capital in the middle of small letters.
          out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
      } else {
        out->append(issuer->name);
      }
    }
    out->push_back(';');
    if (rng_.Chance(0.002)) out->push_back(' ');  // stray blanks, which the loader trims
    out->append(type1);
    out->push_back(';');
    out->append(type2);
    out->push_back(';');
    out->append(run.country->name);
    out->push_back(';');
    out->append(run.country->alpha2);
    out->push_back(';');
    out->append(run.country->alpha3);
    out->push_back(';');
    out->append(run.country->numeric);
    out->push_back(';');
    // Without an issuer the bank, phone and address are blank, but their separators are written
    // all the same. The columns after them would shift otherwise.
    if (issuer != nullptr) out->append(issuer->phone);
    out->push_back(';');
    if (issuer != nullptr) out->append(issuer->url);
    out->append("\r\n");
  }

  // Hands out the generator's own random source, not a copy. Generate and the generator draw from
  // one sequence, so the output depends on the order of the draws in both. An extra draw anywhere
  // changes the rest of the file for the same seed.
  Random& rng() { return rng_; }

 private:
  Random rng_;
  // Must stay declared before issuers_. Members are initialised in the order of their declaration,
  // and the constructor passes this one to the pool.
  bool long_texts_;
  bool distinct_texts_;
  CountryTable countries_;
  IssuerPool issuers_;
};

// How densely real files fill the BINs of each first digit: most are 3, 4 and 5, few 7 to 9.
int64_t DigitWeight(int v) {
  // The index is the first digit of the six-digit form, so entry 0 serves values below 100000,
  // which occur with a low --min-bin. The weights are relative and must be above zero, since
  // Generate divides by their sum over the values that remain.
  static constexpr std::array<int64_t, 10> kWeights = {13, 13, 50, 67, 100, 81, 40, 5, 14, 6};
  return kWeights[static_cast<size_t>(v / 100000)];
}

// The initial values are the defaults of the command line. The help texts in main repeat them as
// plain text and must be changed with them.
struct Options {
  uint64_t seed = 1;
  int64_t lines = 900000;
  bool heading = true;
  int min_bin = 100000;
  double duplicate_share = 0.001;
  bool long_texts = false;
  bool distinct_texts = false;
  std::string out = "-";
};

// Plans first and writes afterwards. It settles how many BINs are distinct and how many lines
// repeat one, marks a few values of each brand group as forced, and then walks once from the
// lowest value to the highest, taking or skipping whole runs. The single upward walk is what gives
// the ascending order without sorting. Returns the exit code of the program.
int Generate(const Options& options) {
  const dravello::BrandIndex& brands = dravello::BuildBrandIndex();
  Generator gen(options.seed, options.long_texts, options.distinct_texts);
  Random& rng = gen.rng();

  const int64_t range = kHighestBin - options.min_bin + 1;
  // For 900000 lines and a share of 0.001 this gives 900 repeated lines and 899100 distinct BINs.
  int64_t duplicates = std::llround(static_cast<double>(options.lines) * options.duplicate_share);
  int64_t distinct = std::min(options.lines - duplicates, range);
  // Computed again because the range may hold fewer BINs than asked for. With 2000000 lines from
  // 100000 upwards, there are 900000 distinct BINs, and the repeated lines rise from 2000 to
  // 1100000.
  duplicates = options.lines - distinct;

  // One short run of every brand group, so that even the one-BIN groups are present.
  std::vector<char> forced(kHighestBin + 2, 0);
  int64_t forced_count = 0;
  const int groups = brands.GroupCount();
  // A group forces at most three BINs, so with this bound the forced ones stay below the number of
  // distinct BINs and `wanted` cannot go negative. With 25 groups, at most 75 are forced and at
  // least 100 are needed. Smaller files go without forced runs.
  if (distinct >= 4 * groups) {
    // Indexed by group number, hence one more than the number of groups. The loop over the groups
    // starts at 1, so the values collected under 0 get no forced run.
    std::vector<std::vector<int>> members(static_cast<size_t>(groups) + 1);
    for (int v = options.min_bin; v <= kHighestBin; ++v) {
      members[static_cast<size_t>(brands.GroupNumberOf(v))].push_back(v);
    }
    for (int g = 1; g <= groups; ++g) {
      const std::vector<int>& m = members[static_cast<size_t>(g)];
      // --min-bin can cut off a whole group. PickOne must not be given an empty list.
      if (m.empty()) continue;
      int v = PickOne(rng, m);
      const int length = 1 + static_cast<int>(rng.Below(3));
      // The start is random, so the stretch may meet the end of the group or of the range, and it
      // is cut there. A group of a single BIN gets a run of one.
      for (int i = 0; i < length && v + i <= kHighestBin && brands.GroupNumberOf(v + i) == g; ++i) {
        if (!forced[static_cast<size_t>(v + i)]) ++forced_count;
        forced[static_cast<size_t>(v + i)] = 1;
      }
    }
  }

  // Opened in binary mode, so that the line breaks written as CR LF are not translated a second
  // time on Windows.
  std::FILE* file = options.out == "-" ? stdout : std::fopen(options.out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(options.out.c_str());
    return 1;
  }
  std::string buffer;
  buffer.reserve(1 << 21);
  // Writes in blocks of at least 1 MiB, or whatever is left when `always` is set. The 2 MiB
  // reserved above leave room for the lines that go past the limit before the next call.
  auto flush = [&](bool always) {
    if (always || buffer.size() >= (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), file);
      buffer.clear();
    }
  };
  if (options.heading)
    buffer.append("BIN;BRAND;BANK;TYPE;LEVEL;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL\r\n");

  // Selection sampling over runs: a run of free values is taken with the probability that spreads
  // the remaining BINs over the remaining values by the weight of their first digit, and always
  // when skipping it would leave too few values.
  int64_t wanted = distinct - forced_count;    // free BINs still to place
  // Forced values are left out of this count, of `wanted` and of the weight, because they are
  // written whatever the draw says. Counting them would distort the odds of the free values.
  int64_t values_left = range - forced_count;  // free values not yet passed
  int64_t weight_left = 0;                     // their weight
  for (int b = options.min_bin; b <= kHighestBin; ++b) {
    if (!forced[static_cast<size_t>(b)]) weight_left += DigitWeight(b);
  }
  // Counts the forced BINs too, unlike `wanted`, since repeated lines are spread over both kinds.
  // It is at least 1 whenever emit runs, so the division there is defined.
  int64_t distinct_left = distinct;
  // Run lengths: mostly short, up to `longest`, longer for larger files. Integers only, so the
  // output is the same whatever the machine's floating-point library.
  const uint64_t longest = static_cast<uint64_t>(std::clamp<int64_t>(distinct / 150, 4, 600));
  // Writes the line of one BIN and its repeats, then brings the counts up to date. The repeats
  // must follow at once, because they have to stand next to the first line.
  auto emit = [&](int v, const Run& run) {
    gen.AppendLine(v, run, &buffer);
    // Later corrections: the same BIN once more, its card types or issuer changed.
    const double q = static_cast<double>(duplicates) / static_cast<double>(distinct_left);
    // The whole part of q is certain and the fraction is a chance. With 1100000 repeats for 900000
    // BINs, q is about 1.22: one repeat, and a second in 22 percent of cases. At the last BIN
    // distinct_left is 1, so q equals the repeats still open and they are all written there.
    int64_t extra = static_cast<int64_t>(q);
    if (rng.Chance(q - static_cast<double>(extra))) ++extra;
    extra = std::min(extra, duplicates);
    for (int64_t i = 0; i < extra; ++i) {
      // A copy, so that the rest of the run keeps its level. It shares the issuer pointer, which
      // stays valid because nothing here draws from a pool.
      Run changed = run;
      changed.type2 = DrawType2(rng, run.brand);
      gen.AppendLine(v, changed, &buffer);
    }
    duplicates -= extra;
    --distinct_left;
    flush(false);
  };

  int v = options.min_bin;
  while (v <= kHighestBin) {
    const int group = brands.GroupNumberOf(v);
    // A forced stretch becomes a run without a draw. It ends at a change of group, so two forced
    // stretches that touch get a brand each. The counts of free values are not changed here.
    if (forced[static_cast<size_t>(v)]) {
      const Run run = gen.NewRun(group, v);
      while (v <= kHighestBin && forced[static_cast<size_t>(v)] &&
             brands.GroupNumberOf(v) == group) {
        emit(v, run);
        ++v;
      }
      continue;
    }
    // The inner draw sets a bound from 1 to `longest` and the outer one a length up to that bound,
    // which favours short runs. For `longest` = 600 the mean is about 151, before the cuts below.
    int length = 1 + static_cast<int>(rng.Below(1 + rng.Below(longest)));
    int free_length = 0;
    // Cuts the run at the next forced value, at a change of brand group and at a change of the
    // first digit. The last cut is needed because one weight is used for the whole length further
    // down. The value v itself passes the tests, so the length is at least 1 and the outer loop
    // moves on.
    while (free_length < length && v + free_length <= kHighestBin &&
           !forced[static_cast<size_t>(v + free_length)] &&
           brands.GroupNumberOf(v + free_length) == group &&
           (v + free_length) / 100000 == v / 100000) {
      ++free_length;
    }
    length = free_length;
    const int64_t weight = DigitWeight(v);
    // For 90000 distinct BINs from 100000 upwards, leaving forced ones aside, the weights add up
    // to 37600000. A run that begins with 4 then has a chance of 90000 x 100 / 37600000, about
    // 0.24, and one that begins with 7 about 0.012. The chance is worked out anew for each run, so
    // it follows what has been placed so far.
    const bool taken =
        wanted > 0 &&
        (wanted > values_left - length ||
         rng.Chance(static_cast<double>(wanted * weight) / static_cast<double>(weight_left)));
    if (taken) {
      const Run run = gen.NewRun(group, v);
      // The last run may be longer than what is still wanted. It is cut so that the number of
      // distinct BINs is met exactly.
      const int n = static_cast<int>(std::min<int64_t>(length, wanted));
      for (int i = 0; i < n; ++i)
        emit(v + i, run);
      wanted -= n;
    }
    // The whole stretch is passed, whether it was taken, cut or skipped, so its full length comes
    // off both counts. Both must match the values that lie ahead, or the forced take above would
    // come too early or too late.
    values_left -= length;
    weight_left -= weight * length;
    v += length;
  }
  // Writes the rest that did not reach the block size. It has to come before FinishOutput, which
  // takes over the file.
  flush(true);
  return dravello::bench::FinishOutput(file, options.out);
}

}  // namespace

// Reads the options, checks their ranges and starts the generator. An option that is not given
// leaves the initial value in Options as it is.
int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Writes a made-up but realistic BIN database (Windows-1252, CR LF).", "gen_bin_db"};
  app.add_option("--seed", options.seed, "Seed of the generator (default 1)");
  app.add_option("--lines", options.lines, "Number of record lines (default 900000)")
      ->check(CLI::Range(int64_t{1}, int64_t{100'000'000}));
  // The exclamation mark makes this a negated flag: giving --no-heading sets heading to false.
  app.add_flag("!--no-heading", options.heading, "Leave out the heading line");
  app.add_option("--min-bin", options.min_bin, "Lowest BIN (default 100000)")
      ->check(CLI::Range(1, kHighestBin));
  app.add_option("--duplicate-share", options.duplicate_share,
                 "Share of lines that repeat the BIN of the line before (default 0.001)")
      ->check(CLI::Range(0.0, 0.5));
  app.add_flag("--long-texts", options.long_texts,
               "Long bank names and web addresses, nearly every line with a bank, a phone and an "
               "address (about 104 bytes a line instead of 78)");
  app.add_flag("--distinct-texts", options.distinct_texts,
               "Texts that differ from line to line: every line with a bank, a phone and a web "
               "address of its own, in the form of --long-texts");
  app.add_option("--out", options.out, "Output file (default - : standard output)");
  // Returns from main after a parse error or a request for help, so Generate sees values that have
  // passed the range checks.
  CLI11_PARSE(app, argc, argv);
  return Generate(options);
}
