/*
 * Answers which currency a code or region stands for, and how an amount in it is written. Two
 * constant tables hold the data; each is turned into a hash on first use and never changed
 * afterwards. A currency carries only its code and name, so its symbol and decimals are looked up
 * by code on demand and kept in a cache guarded by a mutex. Formatting takes the decimals from
 * that cache and rounds on the exact binary value, with a path of its own for ties.
 */
#include "models/currency.h"

#include <QHash>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

namespace mosalo {

namespace {

// One row of the built-in table. The pointers refer to string literals, so they stay valid for the
// whole run and can be shared without copying.
struct TableEntry {
    // Plain ASCII, which is why it is read with fromLatin1; name and symbol hold other characters
    // and must go through fromUtf8.
    const char *code;
    const char *name;
    const char *symbol;
    // The table uses 0, 2 and 3. The value goes straight to fixedPoint as its number of digits.
    int decimals = 2;
};

// The built-in currencies in ascending order of code, with the symbol and decimals amounts are
// written with. Kits store only the code, so a name or symbol may change; a code may not.
constexpr TableEntry kCurrencyTable[] = {
    { "AED", "UAE Dirham", "dh", 2 },
    { "AFN", "Afghan Afghani", "Af.", 0 },
    { "ALL", "Albanian Lek", "Lek", 0 },
    { "AMD", "Armenian Dram", "Dram", 2 },
    { "ANG", "Netherlands Antillean Guilder", "ƒ", 2 },
    { "AOA", "Angolan Kwanza", "Kz", 2 },
    { "ARS", "Argentine Peso", "AR$", 2 },
    { "AUD", "Australian Dollar", "A$", 2 },
    { "AWG", "Aruban Florin", "Afl.", 2 },
    { "AZN", "Azerbaijani Manat", "man.", 2 },
    { "BAM", "Bosnia-Herzegovina Convertible Mark", "KM", 2 },
    { "BBD", "Barbadian Dollar", "BB$", 2 },
    { "BDT", "Bangladeshi Taka", "৳", 2 },
    { "BGN", "Bulgarian Lev", "lev", 2 },
    { "BHD", "Bahraini Dinar", "din", 3 },
    { "BIF", "Burundian Franc", "FBu", 0 },
    { "BMD", "Bermudan Dollar", "BM$", 2 },
    { "BND", "Brunei Dollar", "BN$", 2 },
    { "BOB", "Bolivian Boliviano", "Bs", 2 },
    { "BRL", "Brazilian Real", "R$", 2 },
    { "BSD", "Bahamian Dollar", "BS$", 2 },
    { "BTN", "Bhutanese Ngultrum", "Nu.", 2 },
    { "BWP", "Botswanan Pula", "P", 2 },
    { "BYN", "Belarusian Ruble", "BYN", 2 },
    { "BZD", "Belize Dollar", "BZ$", 2 },
    { "CAD", "Canadian Dollar", "C$", 2 },
    { "CDF", "Congolese Franc", "FrCD", 2 },
    { "CHF", "Swiss Franc", "CHF", 2 },
    { "CLP", "Chilean Peso", "CL$", 0 },
    { "CNY", "Chinese Yuan", "CN¥", 2 },
    { "COP", "Colombian Peso", "CO$", 2 },
    { "CRC", "Costa Rican Colón", "₡", 2 },
    { "CUP", "Cuban Peso", "CU$", 2 },
    { "CVE", "Cape Verdean Escudo", "CV$", 2 },
    { "CZK", "Czech Koruna", "Kč", 2 },
    { "DJF", "Djiboutian Franc", "Fdj", 0 },
    { "DKK", "Danish Krone", "kr", 2 },
    { "DOP", "Dominican Peso", "DO$", 2 },
    { "DZD", "Algerian Dinar", "din", 2 },
    { "EGP", "Egyptian Pound", "E£", 2 },
    { "ERN", "Eritrean Nakfa", "Nfk", 2 },
    { "ETB", "Ethiopian Birr", "Birr", 2 },
    { "EUR", "Euro", "€", 2 },
    { "FJD", "Fijian Dollar", "FJ$", 2 },
    { "FKP", "Falkland Islands Pound", "FKP", 2 },
    { "GBP", "British Pound", "£", 2 },
    { "GEL", "Georgian Lari", "GEL", 2 },
    { "GHS", "Ghanaian Cedi", "GHS", 2 },
    { "GIP", "Gibraltar Pound", "GIP", 2 },
    { "GMD", "Gambian Dalasi", "GMD", 2 },
    { "GNF", "Guinean Franc", "FG", 0 },
    { "GTQ", "Guatemalan Quetzal", "Q", 2 },
    { "GYD", "Guyanaese Dollar", "GY$", 2 },
    { "HKD", "Hong Kong Dollar", "HK$", 2 },
    { "HNL", "Honduran Lempira", "L", 2 },
    { "HTG", "Haitian Gourde", "HTG", 2 },
    { "HUF", "Hungarian Forint", "Ft", 2 },
    { "IDR", "Indonesian Rupiah", "Rp", 2 },
    { "ILS", "Israeli New Shekel", "₪", 2 },
    { "INR", "Indian Rupee", "₹", 2 },
    { "IQD", "Iraqi Dinar", "din", 0 },
    { "IRR", "Iranian Rial", "Rial", 0 },
    { "ISK", "Icelandic Króna", "kr", 0 },
    { "JMD", "Jamaican Dollar", "JM$", 2 },
    { "JOD", "Jordanian Dinar", "din", 3 },
    { "JPY", "Japanese Yen", "¥", 0 },
    { "KES", "Kenyan Shilling", "Ksh", 2 },
    { "KGS", "Kyrgystani Som", "KGS", 2 },
    { "KHR", "Cambodian Riel", "Riel", 2 },
    { "KMF", "Comorian Franc", "CF", 0 },
    { "KPW", "North Korean Won", "KPW", 0 },
    { "KRW", "South Korean Won", "₩", 0 },
    { "KWD", "Kuwaiti Dinar", "din", 3 },
    { "KYD", "Cayman Islands Dollar", "KY$", 2 },
    { "KZT", "Kazakhstani Tenge", "₸", 2 },
    { "LAK", "Laotian Kip", "₭", 0 },
    { "LBP", "Lebanese Pound", "L£", 0 },
    { "LKR", "Sri Lankan Rupee", "Rs", 2 },
    { "LRD", "Liberian Dollar", "LR$", 2 },
    { "LSL", "Lesotho Loti", "LSL", 2 },
    { "LYD", "Libyan Dinar", "din", 3 },
    { "MAD", "Moroccan Dirham", "dh", 2 },
    { "MDL", "Moldovan Leu", "MDL", 2 },
    { "MGA", "Malagasy Ariary", "Ar", 0 },
    { "MKD", "Macedonian Denar", "din", 2 },
    { "MMK", "Myanmar Kyat", "K", 0 },
    { "MNT", "Mongolian Tugrik", "₮", 2 },
    { "MOP", "Macanese Pataca", "MOP", 2 },
    { "MRU", "Mauritanian Ouguiya", "MRU", 2 },
    { "MUR", "Mauritian Rupee", "Rs", 2 },
    { "MVR", "Maldivian Rufiyaa", "Rf", 2 },
    { "MWK", "Malawian Kwacha", "MWK", 2 },
    { "MXN", "Mexican Peso", "MX$", 2 },
    { "MYR", "Malaysian Ringgit", "RM", 2 },
    { "MZN", "Mozambican Metical", "MTn", 2 },
    { "NAD", "Namibian Dollar", "NA$", 2 },
    { "NGN", "Nigerian Naira", "₦", 2 },
    { "NIO", "Nicaraguan Córdoba", "NIO", 2 },
    { "NOK", "Norwegian Krone", "kr", 2 },
    { "NPR", "Nepalese Rupee", "Rs", 2 },
    { "NZD", "New Zealand Dollar", "NZ$", 2 },
    { "OMR", "Omani Rial", "Rial", 3 },
    { "PAB", "Panamanian Balboa", "B/.", 2 },
    { "PEN", "Peruvian Sol", "S/", 2 },
    { "PGK", "Papua New Guinean Kina", "PGK", 2 },
    { "PHP", "Philippine Peso", "₱", 2 },
    { "PKR", "Pakistani Rupee", "Rs", 2 },
    { "PLN", "Polish Zloty", "zł", 2 },
    { "PYG", "Paraguayan Guarani", "Gs", 0 },
    { "QAR", "Qatari Riyal", "Riyal", 2 },
    { "RON", "Romanian Leu", "RON", 2 },
    { "RSD", "Serbian Dinar", "din", 0 },
    { "RUB", "Russian Ruble", "₽", 2 },
    { "RWF", "Rwandan Franc", "RF", 0 },
    { "SAR", "Saudi Riyal", "Riyal", 2 },
    { "SBD", "Solomon Islands Dollar", "SB$", 2 },
    { "SCR", "Seychellois Rupee", "SCR", 2 },
    { "SDG", "Sudanese Pound", "SDG", 2 },
    { "SEK", "Swedish Krona", "kr", 2 },
    { "SGD", "Singapore Dollar", "S$", 2 },
    { "SHP", "St. Helena Pound", "SHP", 2 },
    { "SLE", "Sierra Leonean Leone", "SLE", 2 },
    { "SOS", "Somali Shilling", "SOS", 0 },
    { "SRD", "Surinamese Dollar", "SR$", 2 },
    { "SSP", "South Sudanese Pound", "SSP", 2 },
    { "STN", "São Tomé & Príncipe Dobra", "STN", 2 },
    { "SVC", "Salvadoran Colón", "SVC", 2 },
    { "SYP", "Syrian Pound", "SYP", 0 },
    { "SZL", "Swazi Lilangeni", "SZL", 2 },
    { "THB", "Thai Baht", "฿", 2 },
    { "TJS", "Tajikistani Somoni", "Som", 2 },
    { "TMT", "Turkmenistani Manat", "TMT", 2 },
    { "TND", "Tunisian Dinar", "din", 3 },
    { "TOP", "Tongan Paʻanga", "T$", 2 },
    { "TRY", "Turkish Lira", "TL", 2 },
    { "TTD", "Trinidad & Tobago Dollar", "TT$", 2 },
    { "TWD", "New Taiwan Dollar", "NT$", 2 },
    { "TZS", "Tanzanian Shilling", "TSh", 2 },
    { "UAH", "Ukrainian Hryvnia", "₴", 2 },
    { "UGX", "Ugandan Shilling", "UGX", 0 },
    { "USD", "US Dollar", "$", 2 },
    { "UYU", "Uruguayan Peso", "UY$", 2 },
    { "UZS", "Uzbekistani Som", "soʼm", 2 },
    { "VES", "Venezuelan Bolívar", "VES", 2 },
    { "VND", "Vietnamese Dong", "₫", 0 },
    { "VUV", "Vanuatu Vatu", "VUV", 0 },
    { "WST", "Samoan Tala", "WST", 2 },
    { "XAF", "Central African CFA Franc", "FCFA", 0 },
    { "XCD", "East Caribbean Dollar", "EC$", 2 },
    { "XCG", "Caribbean Guilder", "XCG", 2 },
    { "XOF", "West African CFA Franc", "CFA", 0 },
    { "XPF", "CFP Franc", "FCFP", 0 },
    { "YER", "Yemeni Rial", "Rial", 0 },
    { "ZAR", "South African Rand", "R", 2 },
    { "ZMW", "Zambian Kwacha", "ZK", 2 },
    { "ZWG", "Zimbabwean Gold", "ZWG", 2 },
};

// Maps one currency to all the regions that use it, the reverse of the lookup that
// regionCurrencies builds from it.
struct RegionEntry {
    // Should match a code in kCurrencyTable; a code that is not there would still give a currency,
    // but one named after its code.
    const char *currency;
    // Upper case, because ofRegion raises its argument to upper case before the lookup. A list
    // broken over two literals needs a space at the break, or the codes on either side would run
    // together.
    const char *regions; // ISO 3166-1 codes separated by single spaces
};

// Every region appears once. ANG, BGN, PAB and SVC own no region: Curaçao and Sint Maarten
// moved to XCG, Bulgaria to the Euro, and Panama and El Salvador count as dollar regions.
constexpr RegionEntry kRegionTable[] = {
    { "EUR",
        "AD AT AX BE BG BL CY DE EE ES FI FR GF GP GR HR IE IT LT LU LV MC ME MF MQ MT NL PM PT RE "
        "SI SK SM VA XK YT" },
    { "USD", "US AS BQ EC FM GU IO MH MP PA PR PW SV TC TL UM VG VI" },
    { "GBP", "GB GG IM JE" },
    { "CAD", "CA" },
    { "AUD", "AU CC CX KI NF NR TV" },
    { "NZD", "NZ CK NU PN TK" },
    { "CHF", "CH LI" },
    { "DKK", "DK FO GL" },
    { "NOK", "NO SJ" },
    { "SEK", "SE" },
    { "ISK", "IS" },
    { "PLN", "PL" },
    { "CZK", "CZ" },
    { "HUF", "HU" },
    { "RON", "RO" },
    { "RSD", "RS" },
    { "BAM", "BA" },
    { "MKD", "MK" },
    { "ALL", "AL" },
    { "MDL", "MD" },
    { "UAH", "UA" },
    { "BYN", "BY" },
    { "RUB", "RU" },
    { "TRY", "TR" },
    { "GEL", "GE" },
    { "AMD", "AM" },
    { "AZN", "AZ" },
    { "KZT", "KZ" },
    { "UZS", "UZ" },
    { "KGS", "KG" },
    { "TJS", "TJ" },
    { "TMT", "TM" },
    { "ILS", "IL PS" },
    { "JOD", "JO" },
    { "LBP", "LB" },
    { "SYP", "SY" },
    { "IQD", "IQ" },
    { "IRR", "IR" },
    { "SAR", "SA" },
    { "AED", "AE" },
    { "QAR", "QA" },
    { "KWD", "KW" },
    { "BHD", "BH" },
    { "OMR", "OM" },
    { "YER", "YE" },
    { "EGP", "EG" },
    { "INR", "IN" },
    { "PKR", "PK" },
    { "BDT", "BD" },
    { "LKR", "LK" },
    { "NPR", "NP" },
    { "BTN", "BT" },
    { "MVR", "MV" },
    { "AFN", "AF" },
    { "CNY", "CN" },
    { "JPY", "JP" },
    { "KRW", "KR" },
    { "KPW", "KP" },
    { "TWD", "TW" },
    { "HKD", "HK" },
    { "MOP", "MO" },
    { "MNT", "MN" },
    { "SGD", "SG" },
    { "MYR", "MY" },
    { "THB", "TH" },
    { "IDR", "ID" },
    { "PHP", "PH" },
    { "VND", "VN" },
    { "KHR", "KH" },
    { "LAK", "LA" },
    { "MMK", "MM" },
    { "BND", "BN" },
    { "MXN", "MX" },
    { "BRL", "BR" },
    { "ARS", "AR" },
    { "CLP", "CL" },
    { "COP", "CO" },
    { "PEN", "PE" },
    { "UYU", "UY" },
    { "PYG", "PY" },
    { "BOB", "BO" },
    { "VES", "VE" },
    { "GYD", "GY" },
    { "SRD", "SR" },
    { "CRC", "CR" },
    { "GTQ", "GT" },
    { "HNL", "HN" },
    { "NIO", "NI" },
    { "DOP", "DO" },
    { "CUP", "CU" },
    { "HTG", "HT" },
    { "JMD", "JM" },
    { "TTD", "TT" },
    { "BBD", "BB" },
    { "BSD", "BS" },
    { "BZD", "BZ" },
    { "BMD", "BM" },
    { "KYD", "KY" },
    { "AWG", "AW" },
    { "XCG", "CW SX" },
    { "XCD", "AG AI DM GD KN LC MS VC" },
    { "ZAR", "ZA" },
    { "NAD", "NA" },
    { "BWP", "BW" },
    { "LSL", "LS" },
    { "SZL", "SZ" },
    { "ZMW", "ZM" },
    { "ZWG", "ZW" },
    { "MWK", "MW" },
    { "MZN", "MZ" },
    { "AOA", "AO" },
    { "MGA", "MG" },
    { "MUR", "MU" },
    { "SCR", "SC" },
    { "KES", "KE" },
    { "TZS", "TZ" },
    { "UGX", "UG" },
    { "RWF", "RW" },
    { "BIF", "BI" },
    { "ETB", "ET" },
    { "ERN", "ER" },
    { "DJF", "DJ" },
    { "SOS", "SO" },
    { "SDG", "SD" },
    { "SSP", "SS" },
    { "NGN", "NG" },
    { "GHS", "GH" },
    { "GMD", "GM" },
    { "GNF", "GN" },
    { "SLE", "SL" },
    { "LRD", "LR" },
    { "CVE", "CV" },
    { "STN", "ST" },
    { "MRU", "MR" },
    { "MAD", "MA EH" },
    { "DZD", "DZ" },
    { "TND", "TN" },
    { "LYD", "LY" },
    { "CDF", "CD" },
    { "KMF", "KM" },
    { "XOF", "BJ BF CI GW ML NE SN TG" },
    { "XAF", "CM CF TD CG GQ GA" },
    { "XPF", "PF NC WF" },
    { "FJD", "FJ" },
    { "PGK", "PG" },
    { "SBD", "SB" },
    { "VUV", "VU" },
    { "WST", "WS" },
    { "TOP", "TO" },
    { "FKP", "FK" },
    { "GIP", "GI" },
    { "SHP", "SH" },
};

// How amounts in one currency are written. This is the value kept in the cache of lookOf.
struct Look {
    int decimals = 2;
    QString symbol;
};

// Index from code to table row, built on the first call; initialising a local static is
// thread-safe, and later calls only read it.
const QHash<QString, const TableEntry *> &byCode()
{
    static const auto map = [] {
        QHash<QString, const TableEntry *> built;
        // The loop variable has to be a reference: the stored address must point into the static
        // table, and the address of a copy would dangle after each pass.
        for (const TableEntry &entry : kCurrencyTable)
            built.insert(QString::fromLatin1(entry.code), &entry);
        return built;
    }();
    return map;
}

// Index from region to currency code, built once by splitting each row. "CHF" with "CH LI" becomes
// the two entries CH to CHF and LI to CHF.
const QHash<QString, QString> &regionCurrencies()
{
    static const auto map = [] {
        QHash<QString, QString> built;
        for (const RegionEntry &entry : kRegionTable) {
            const QString currency = QString::fromLatin1(entry.currency);
            // split keeps empty parts, so a doubled space would add an empty region key. A region
            // listed twice would end up with the currency of the later row.
            for (const QString &region : QString::fromLatin1(entry.regions).split(u' '))
                built.insert(region, currency);
        }
        return built;
    }();
    return map;
}

// For "JPY" this gives no decimals and the yen sign; for an unlisted "XYZ" it gives two decimals
// and "XYZ" itself.
Look computeLook(const QString &code)
{
    // value() returns a null pointer for a code that is not in the hash, which leads to the
    // fallback below.
    if (const TableEntry *entry = byCode().value(code))
        return { entry->decimals, QString::fromUtf8(entry->symbol) };
    // No locale formatter's symbol and fraction-digit data is carried for codes outside the
    // table, so such a code is written as itself with two decimals.
    return { 2, code };
}

// Every amount on screen asks for its currency's look, so it is worked out once per code.
Look lookOf(const QString &code)
{
    static std::mutex mutex;
    static QHash<QString, Look> looks;
    // Held over both the search and the insertion, since an insertion can move the entries while
    // another thread is reading them. computeLook runs under the lock too, so it must not call
    // lookOf, as this mutex is not recursive.
    const std::lock_guard lock(mutex);
    auto found = looks.constFind(code);
    if (found == looks.constEnd())
        found = looks.insert(code, computeLook(code));
    // Returned by value, and copied before the lock is released. A reference into the hash could
    // be invalidated by the next insertion.
    return *found;
}

// A letter of any script (a symbol may end in one outside the basic plane) or a full stop.
bool endsInLetterOrFullStop(const QString &text)
{
    // back() must not be called on an empty string.
    if (text.isEmpty())
        return false;
    // A QString holds UTF-16 units, so a character outside the basic plane takes two. The last
    // unit alone would be a low surrogate, which is no letter, hence the joining of the pair
    // below.
    char32_t last = text.back().unicode();
    if (text.size() >= 2 && text.back().isLowSurrogate()
        && text.at(text.size() - 2).isHighSurrogate())
        last = QChar::surrogateToUcs4(text.at(text.size() - 2), text.back());
    return last == U'.' || QChar::isLetter(last);
}

// True when the exact binary value lies halfway between two neighbours at `digits` decimals,
// i.e. value × 10^digits × 2 is an odd integer. With value = significand × 2^exponent that
// product is odd × 5^digits × 2^(trailingZeros + exponent + digits + 1).
bool isTieAt(double value, int digits)
{
    // frexp gives a fraction from 0.5 up to but not including 1, with the power of two that goes
    // with it. The sign is dropped because it has no bearing on whether the value is a tie.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // A double has 53 significant bits, so scaling the fraction by 2^53 gives a whole number with
    // nothing lost. The exponent is lowered by 53 below to make up for it.
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    // Zero has no lowest set bit to count, and with an exponent of 0 or more the value is a whole
    // number; neither can be a tie.
    if (significand == 0 || exponent >= 0)
        return false;
    // The product is an odd integer exactly when its power of two is 2^0, as 5^digits is odd. For
    // 0.125 at two digits the significand is 2^52 and the exponent -55: 52 + 2 + 1 = 55, a tie.
    // 1.005 has no exact binary form and is not one.
    return std::countr_zero(significand) + digits + 1 == -exponent;
}

// Adds one unit in the last place of a plain decimal text ("-9.99" becomes "-10.00").
void incrementLastDigit(std::string &text)
{
    // Walks from the last character to the first, carrying while it meets nines. The decrement
    // sits in the condition because the index is unsigned and could not fall below zero.
    for (auto position = text.size(); position-- > 0;) {
        char &c = text[position];
        if (c == '.')
            continue;
        // A character that is neither digit nor full stop is the leading sign, reached only when
        // every digit was a nine. The new 1 goes right after it, so "-9" becomes "-10".
        if (c < '0' || c > '9') {
            text.insert(position + 1, 1, '1');
            return;
        }
        if (c != '9') {
            ++c;
            return;
        }
        // A nine turns into a zero and the carry moves on to the next character to the left.
        c = '0';
    }
    // All digits were nines and there is no sign, so the number grows by one place: "9" became "0"
    // and now "10".
    text.insert(0, 1, '1');
}

// Writes the amount with exactly `digits` decimals. Ordinary values are left to to_chars; ties are
// written with one more decimal, cut and stepped up by hand.
QString fixedPoint(double amount, int digits)
{
    // Infinity and NaN have no digits to round, and frexp gives no usable exponent for them, so
    // they leave before the tie test.
    if (!std::isfinite(amount))
        return QString::number(amount);
    // Large enough for the longest double in fixed notation (309 integer digits) and a sign.
    char buffer[400];
    if (!isTieAt(amount, digits)) {
        // Away from a tie the nearest value is unambiguous, and to_chars finds it exactly.
        const auto end = std::to_chars(
            std::begin(buffer), std::end(buffer), amount, std::chars_format::fixed, digits);
        return QString::fromLatin1(buffer, end.ptr - buffer);
    }
    // At a tie the exact value has one more decimal, a 5: drop it and round away from zero,
    // where to_chars would round to even.
    const auto end = std::to_chars(
        std::begin(buffer), std::end(buffer), amount, std::chars_format::fixed, digits + 1);
    // Copied out of the buffer because a carry can make the text one character longer.
    std::string text(buffer, end.ptr);
    // With 0.125 at two digits, "0.125" is cut to "0.12" and stepped up to "0.13". Working on the
    // text makes a negative amount move away from zero too: -0.125 gives "-0.13".
    text.pop_back();
    // With 2.5 at no digits, "2.5" first becomes "2.", so the full stop has to go as well before
    // "2" is raised to "3".
    if (digits == 0)
        text.pop_back(); // the full stop
    incrementLastDigit(text);
    return QString::fromStdString(text);
}

} // namespace

bool Currency::isCode(const QString &value)
{
    if (value.size() != 3)
        return false;
    // Compares against the plain range A to Z, so accented capitals and letters of other scripts
    // are refused.
    for (QChar c : value) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

// Never fails, so a stored code can be passed in unchecked. The case is not corrected: "eur" gives
// the US Dollar, not the Euro.
Currency Currency::fromCode(const std::optional<QString> &code)
{
    // The recursion is one level deep, as "USD" passes isCode and is in the table.
    if (!code || !isCode(*code))
        return fromCode(QStringLiteral("USD"));
    if (const TableEntry *entry = byCode().value(*code))
        return { QString::fromLatin1(entry->code), QString::fromUtf8(entry->name) };
    // The code doubles as the name, which keeps an unlisted code intact when the currency is
    // stored again.
    return { *code, *code };
}

std::optional<Currency> Currency::ofRegion(const std::optional<QString> &region)
{
    if (!region)
        return std::nullopt;
    // "gb" is raised to "GB" and finds GBP. An unknown region is reported as absent and does not
    // fall back to the US Dollar, unlike an unusable code in fromCode.
    const auto found = regionCurrencies().constFind(region->toUpper());
    if (found == regionCurrencies().constEnd())
        return std::nullopt;
    return fromCode(*found);
}

// Built once in table order. The caller gets a reference to a list that lives as long as the
// program.
const QList<Currency> &Currency::all()
{
    static const auto currencies = [] {
        QList<Currency> built;
        for (const TableEntry &entry : kCurrencyTable)
            built.append({ QString::fromLatin1(entry.code), QString::fromUtf8(entry.name) });
        return built;
    }();
    return currencies;
}

QStringList Currency::regions()
{
    return regionCurrencies().keys();
}

// Tells a table currency from one that fromCode made up from a well-formed but unlisted code.
bool Currency::isListed() const
{
    return byCode().contains(code);
}

QString Currency::symbol() const
{
    return lookOf(code).symbol;
}

int Currency::decimalDigits() const
{
    return lookOf(code).decimals;
}

QString Currency::symbolBeforeAmount() const
{
    // An unlisted currency has its code as symbol, so it ends in a letter and gets the space: "XYZ
    // 5.00".
    const QString text = symbol();
    return endsInLetterOrFullStop(text) ? text + u' ' : text;
}

// Gives the number alone, without the symbol. 1234.5 yen is a tie at no decimals and becomes
// "1235", while 0.125 dollars becomes "0.13".
QString Currency::formatNumber(double amount) const
{
    return fixedPoint(amount, decimalDigits());
}

QString Currency::toString() const
{
    // The two-argument form of arg fills both places in one pass, so a "%1" inside a name would
    // not be replaced again.
    return QStringLiteral("Currency(code: %1, name: %2)").arg(code, name);
}

size_t qHash(const Currency &currency, size_t seed) noexcept
{
    // Hashes only the code to agree with operator==; adding the name would let equal currencies
    // hash differently.
    return qHash(currency.code, seed);
}

} // namespace mosalo
