/*
 * Checks the worksheet function table against a fixed list: the names and their order, which names
 * repeat, a few exact signatures, the shape of every signature, and lookup by exact name. The
 * expected names are kept in one space-separated string that the first test splits into words, so
 * a missing, extra or misplaced row is reported with its row index. The tests read the table only
 * through WorksheetFunctions and FindWorksheetFunction, and they share no state.
 */
#include "shared/function_table.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gridmate {
namespace {

// The names in their required order, separated by spaces.
constexpr std::string_view kExpectedNames =
    "ABS ACCRINT ACCRINTM ACOS ACOSH ACOT ACOTH ADDRESS AGGREGATE AMORDEGRC AMORLINC AND ARABIC "
    "AREAS ASC ASIN ASINH ATAN ATAN2 ATANH AVEDEV AVERAGE AVERAGEA AVERAGEIF AVERAGEIFS "
    "BAHTTEXT BASE BESSELI BESSELJ BESSELK BESSELY BETA.DIST BETA.INV BETADIST BETAINV BIN2DEC "
    "BIN2HEX BIN2OCT BINOM.DIST BINOM.DIST.RANGE BINOM.INV BINOMDIST BITAND BITLSHIFT BITOR "
    "BITRSHIFT BITXOR CALL CALL CEILING CEILING.MATH CEILING.PRECISE CELL CHAR CHIDIST CHIINV "
    "CHISQ.DIST CHISQ.DIST.RT CHISQ.INV CHISQ.INV.RT CHISQ.TEST CHITEST CHOOSE CLEAN CODE "
    "COLUMN COLUMNS COMBIN COMBINA COMPLEX CONCATENATE CONFIDENCE CONFIDENCE.NORM CONFIDENCE.T "
    "CONVERT CORREL COS COSH COT COTH COUNT COUNTA COUNTBLANK COUNTIF COUNTIFS COUPDAYBS "
    "COUPDAYS COUPDAYSNC COUPNCD COUPNUM COUPPCD COVAR COVARIANCE.P COVARIANCE.S CRITBINOM CSC "
    "CSCH CUBEKPIMEMBER CUBEMEMBER CUBEMEMBERPROPERTY CUBERANKEDMEMBER CUBESET CUBESETCOUNT "
    "CUBEVALUE CUMIPMT CUMPRINC DATE DATEVALUE DAVERAGE DAY DAYS DAYS360 DB DCOUNT DCOUNTA DDB "
    "DEC2BIN DEC2HEX DEC2OCT DECIMAL DEGREES DELTA DEVSQ DGET DISC DMAX DMIN DOLLAR DOLLARDE "
    "DOLLARFR DPRODUCT DSTDEV DSTDEVP DSUM DURATION DVAR DVARP EDATE EFFECT ENCODEURL EOMONTH "
    "ERF ERF.PRECISE ERFC ERFC.PRECISE ERROR.TYPE EUROCONVERT EVEN EXACT EXP EXPON.DIST "
    "EXPONDIST F.DIST F.DIST.RT F.INV F.INV.RT F.TEST FACT FACTDOUBLE FALSE FDIST FILTERXML "
    "FIND FINDB FINV FISHER FISHERINV FIXED FLOOR FLOOR.PRECISE FORECAST FORMULATEXT FREQUENCY "
    "FTEST FV FVSCHEDULE GAMMA GAMMA.DIST GAMMA.INV GAMMADIST GAMMAINV GAMMALN GAMMALN.PRECISE "
    "GAUSS GCD GEOMEAN GESTEP GETPIVOTDATA GROWTH HARMEAN HEX2BIN HEX2DEC HEX2OCT HLOOKUP HOUR "
    "HYPERLINK HYPGEOM.DIST HYPGEOMDIST IF IFERROR IFNA IMABS IMAGINARY IMARGUMENT IMCONJUGATE "
    "IMCOS IMCOSH IMCOT IMCSC IMCSCH IMDIV IMEXP IMLN IMLOG10 IMLOG2 IMPOWER IMPRODUCT IMREAL "
    "IMSEC IMSECH IMSIN IMSINH IMSQRT IMSUB IMSUM IMTAN INDEX INDIRECT INFO INT INTERCEPT "
    "INTRATE IPMT IRR ISBLANK ISERR ISERROR ISEVEN ISFORMULA ISLOGICAL ISNA ISNONTEXT ISNUMBER "
    "ISO.CEILING ISODD ISOWEEKNUM ISPMT ISREF ISTEXT JIS KURT LARGE LCM LEFT LEFTB LEN LENB "
    "LINEST LN LOG LOG10 LOGEST LOGINV LOGNORM.DIST LOGNORM.INV LOGNORMDIST LOOKUP LOOKUP LOWER "
    "MATCH MAX MAXA MDETERM MDURATION MEDIAN MID MIDB MIN MINA MINUTE MINVERSE MIRR MMULT MOD "
    "MODE MODE.MULT MODE.SNGL MONTH MROUND MULTINOMIAL MUNIT N NA NEGBINOM.DIST NEGBINOMDIST "
    "NETWORKDAYS NETWORKDAYS.INTL NOMINAL NORM.DIST NORM.INV NORM.S.DIST NORM.S.INV NORMDIST "
    "NORMINV NORMSDIST NORMSINV NOT NOW NPER NPV NUMBERVALUE OCT2BIN OCT2DEC OCT2HEX ODD "
    "ODDFPRICE ODDFYIELD ODDLPRICE ODDLYIELD OFFSET OR PDURATION PEARSON PERCENTILE "
    "PERCENTILE.EXC PERCENTILE.INC PERCENTRANK PERCENTRANK.EXC PERCENTRANK.INC PERMUT "
    "PERMUTATIONA PHI PHONETIC PI PMT POISSON POISSON.DIST POWER PPMT PRICE PRICEDISC PRICEMAT "
    "PROB PRODUCT PROPER PV QUARTILE QUARTILE.EXC QUARTILE.INC QUOTIENT RADIANS RAND RAND()* "
    "RANDBETWEEN RANK RANK.AVG RANK.EQ RATE RECEIVED REGISTER.ID REPLACE REPLACEB REPT RIGHT "
    "RIGHTB ROMAN ROUND ROUNDDOWN ROUNDUP ROW ROWS RRI RSQ RTD SEARCH SEARCHB SEC SECH SECOND "
    "SERIESSUM SHEET SHEETS SIGN SIN SINH SKEW SKEW.P SLN SLOPE SMALL SQL.REQUEST SQRT SQRTPI "
    "STANDARDIZE STDEV STDEV.P STDEV.S STDEVA STDEVP STDEVPA STEYX SUBSTITUTE SUBTOTAL SUM "
    "SUMIF SUMIFS SUMPRODUCT SUMSQ SUMX2MY2 SUMX2PY2 SUMXMY2 SYD T T.DIST T.DIST.2T T.DIST.RT "
    "T.INV T.INV.2T T.TEST TAN TANH TBILLEQ TBILLPRICE TBILLYIELD TDIST TEXT TIME TIMEVALUE "
    "TINV TODAY TRANSPOSE TREND TRIM TRIMMEAN TRUE TRUNC TTEST TYPE UNICHAR UNICODE UPPER VALUE "
    "VAR VAR.P VAR.S VARA VARP VARPA VDB VLOOKUP WEBSERVICE WEEKDAY WEEKNUM WEIBULL "
    "WEIBULL.DIST WORKDAY WORKDAY.INTL XIRR XNPV XOR YEAR YEARFRAC YIELD YIELDDISC YIELDMAT "
    "Z.TEST ZTEST";

TEST(FunctionTableTest, HasEveryNameInOrder) {
    std::vector<std::string> expected;
    // The pieces of kExpectedNames join into one literal, and each piece ends with a space.
    // Without that space, the names at a seam would fuse into one word and the count below would
    // drop.
    std::istringstream words{std::string(kExpectedNames)};
    for (std::string word; words >> word;) {
        expected.push_back(word);
    }
    // Pins the expected list itself at 467 words, with CALL and LOOKUP counted twice and RAND()*
    // once. An edit to kExpectedNames that drops or adds a word fails here, before the table is
    // compared.
    ASSERT_EQ(expected.size(), 467u);
    const auto table = WorksheetFunctions();
    // The size check is an ASSERT so that the test stops before the index loop could read past the
    // end of the shorter list.
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].name, expected[i]) << "row " << i;
    }
}

TEST(FunctionTableTest, OnlyCallAndLookupHaveTwoRows) {
    // Counts the rows for each name. The keys are views taken from the table's rows.
    std::map<std::string_view, int> rows;
    for (const auto& function : WorksheetFunctions()) {
        ++rows[function.name];
    }
    // Keeping only counts above one and comparing the whole map checks two things at once: CALL
    // and LOOKUP have exactly two rows, and no other name repeats. A third LOOKUP row gives
    // {LOOKUP,3} and a duplicated SUM adds {SUM,2}; either fails.
    std::map<std::string_view, int> repeated;
    for (const auto& [name, count] : rows) {
        if (count > 1) {
            repeated[name] = count;
        }
    }
    EXPECT_EQ(repeated, (std::map<std::string_view, int>{{"CALL", 2}, {"LOOKUP", 2}}));
}

TEST(FunctionTableTest, TellingRows) {
    // Signatures are listed in table order, because found is filled by a forward scan, so LOOKUP's
    // array form comes first. RAND and RAND()* are different names, so the template row is not
    // collected under RAND.
    const std::map<std::string_view, std::vector<std::string_view>> telling = {
        {"ABS", {"ABS(number)"}},
        {"IF", {"IF(logical_test,[value_if_true],[value_if_false])"}},
        {"VLOOKUP", {"VLOOKUP(lookup_value,table_array,col_index_num,[range_lookup])"}},
        {"LOOKUP",
         {"LOOKUP(lookup_value,array)", "LOOKUP(lookup_value,lookup_vector,[result_vector])"}},
        {"RAND", {"RAND()"}},
        {"RAND()*", {"RAND()*(b-a)+a"}},
        {"TRUE", {"TRUE()"}},
    };
    for (const auto& [name, signatures] : telling) {
        std::vector<std::string_view> found;
        for (const auto& function : WorksheetFunctions()) {
            if (function.name == name) {
                found.push_back(function.signature);
            }
        }
        EXPECT_EQ(found, signatures) << name;
    }
}

// Every signature is the name, "(", comma-separated arguments with optional ones in brackets and
// a repeatable tail as a final ellipsis, and ")". The RAND()* row is a formula template instead.
TEST(FunctionTableTest, SignaturesAreWellFormed) {
    for (const auto& function : WorksheetFunctions()) {
        // The template row is skipped because "RAND()*(b-a)+a" ends in "a" rather than ")", and
        // its text holds parentheses that the checks below forbid.
        if (function.name == "RAND()*") {
            continue;
        }
        const std::string_view signature = function.signature;
        SCOPED_TRACE(std::string(signature));
        ASSERT_TRUE(signature.starts_with(std::string(function.name) + "("));
        ASSERT_TRUE(signature.ends_with(")"));
        // Takes the text between the name's "(" and the final ")". For "ABS(number)", which is 11
        // bytes long with a 3-byte name, this is substr(4, 6), giving "number".
        const std::string_view arguments =
            signature.substr(function.name.size() + 1, signature.size() - function.name.size() - 2);
        // Nested parentheses or spaces inside the argument list fail here.
        EXPECT_EQ(arguments.find_first_of("() "), std::string_view::npos);
        // Depth rises at "[" and falls at "]". Keeping it between 0 and 1 means optional brackets
        // never nest and never close before they open. "[a,[b]]" reaches 2 and fails; the IF
        // signature goes 0, 1, 0, 1, 0.
        int depth = 0;
        for (const char c : arguments) {
            depth += c == '[' ? 1 : (c == ']' ? -1 : 0);
            ASSERT_GE(depth, 0);
            ASSERT_LE(depth, 1);
        }
        EXPECT_EQ(depth, 0);
        // An ellipsis must end the list and follow an optional argument. For
        // "register_id,[argument1],...", the text before "..." is "register_id,[argument1],",
        // which ends with "],".
        const auto ellipsis = arguments.find("...");
        if (ellipsis != std::string_view::npos) {
            EXPECT_EQ(ellipsis + 3, arguments.size());
            EXPECT_TRUE(arguments.substr(0, ellipsis).ends_with("],"));
        }
        // A doubled comma would mean an empty argument.
        EXPECT_EQ(arguments.find(",,"), std::string_view::npos);
    }
}

TEST(FunctionTableTest, FindTakesTheFirstRowOfAnExactName) {
    ASSERT_NE(FindWorksheetFunction("LOOKUP"), nullptr);
    // LOOKUP and CALL have two rows each, so these checks show that the first row in table order
    // is returned.
    EXPECT_EQ(FindWorksheetFunction("LOOKUP")->signature, "LOOKUP(lookup_value,array)");
    ASSERT_NE(FindWorksheetFunction("CALL"), nullptr);
    EXPECT_EQ(FindWorksheetFunction("CALL")->signature, "CALL(register_id,[argument1],...)");
    ASSERT_NE(FindWorksheetFunction("Z.TEST"), nullptr);
    // Lookup is case-sensitive, so the lower-case spelling of SUM finds nothing.
    EXPECT_EQ(FindWorksheetFunction("sum"), nullptr);
    // SUMX is a prefix of SUMX2MY2 and similar names, but it is not a name itself, so a prefix
    // match must not count.
    EXPECT_EQ(FindWorksheetFunction("SUMX"), nullptr);
    EXPECT_EQ(FindWorksheetFunction(""), nullptr);
}

}  // namespace
}  // namespace gridmate
