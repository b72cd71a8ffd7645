#!/usr/bin/env python3
"""Writes formulas.txt: worksheet formulas of the kinds found in real workbooks, one per line.

Deterministic (fixed seed), so the benchmark figures compare across runs. Run from anywhere:
    python3 bench/corpus/generate_formulas.py
"""
import pathlib
import random

COUNT = 4000
SEED = 5318008

rng = random.Random(SEED)

SHEETS = ["Sheet1", "Data", "Inputs", "Summary", "Lookup", "Calc", "'Q1 Sales'", "'O''Brien Ltd'",
          "'2024 Budget'", "'Prices (EUR)'", "'Région Sud'", "[Book2.xlsx]Rates", "'[Plan FY25.xlsx]Head count'"]
NAMES = ["TaxRate", "StartDate", "FxTable", "Threshold", "Region", "CostCentres", "Horizon"]
TABLES = ["Sales", "Orders", "tblStaff", "Prices"]
COLUMNS = ["Amount", "Qty", "Unit Price", "Region", "Date", "Status", "Customer ID"]
WORDS = ["Open", "Closed", "N/A", "Pending review", "East", "West", "Total", "OK", "Check!", "Yes", "No"]


def col(i):
    s = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        s = chr(65 + r) + s
    return s


def cell(absolute=None):
    c, r = col(rng.randrange(0, 40)), rng.randrange(1, 5000)
    mode = rng.randrange(4) if absolute is None else absolute
    return [f"{c}{r}", f"${c}${r}", f"${c}{r}", f"{c}${r}"][mode]


def area():
    c1 = rng.randrange(0, 30)
    r1 = rng.randrange(1, 2000)
    c2 = c1 + rng.randrange(0, 8)
    r2 = r1 + rng.randrange(1, 500)
    if rng.random() < 0.3:
        return f"${col(c1)}${r1}:${col(c2)}${r2}"
    if rng.random() < 0.15:
        return f"{col(c1)}:{col(c1)}"
    return f"{col(c1)}{r1}:{col(c2)}{r2}"


def sheet_ref(ref):
    if rng.random() < 0.35:
        return f"{rng.choice(SHEETS)}!{ref}"
    return ref


def rng_ref():
    r = rng.random()
    if r < 0.1:
        return f"{rng.choice(TABLES)}[{rng.choice(COLUMNS)}]" if rng.random() < 0.5 else \
            f"{rng.choice(TABLES)}[[#This Row],[{rng.choice(COLUMNS)}]]"
    if r < 0.15:
        return rng.choice(NAMES)
    return sheet_ref(area())


def ref():
    return sheet_ref(cell())


def string():
    w = rng.choice(WORDS)
    if rng.random() < 0.15:
        w = f'say ""{w}""'
    return f'"{w}"'


def number():
    return rng.choice(["0", "1", "2", "12", "100", "0.5", "1.5", "0.075", "365", "1000", "1E-6", "2.5E+3", "24", "60"])


def scalar():
    r = rng.random()
    if r < 0.45:
        return ref()
    if r < 0.7:
        return number()
    if r < 0.85:
        return string()
    return rng.choice(["TRUE", "FALSE", "#N/A", "TODAY()", "NOW()", rng.choice(NAMES)])


def arith(depth=0):
    parts = [scalar() if rng.random() < 0.7 or depth > 1 else f"({arith(depth + 1)})"]
    for _ in range(rng.randrange(0, 3)):
        parts.append(rng.choice(["+", "-", "*", "/", "^"]))
        parts.append(scalar() if rng.random() < 0.7 or depth > 1 else f"({arith(depth + 1)})")
    if rng.random() < 0.1:
        parts.insert(0, "-")
    return "".join(parts)


def condition():
    r = rng.random()
    if r < 0.5:
        return f"{ref()}{rng.choice(['>', '<', '>=', '<=', '=', '<>'])}{scalar()}"
    if r < 0.7:
        return f"AND({condition()},{ref()}<>\"\")"
    if r < 0.8:
        return f"OR({ref()}={string()},{ref()}={string()})"
    return f"ISNUMBER(SEARCH({string()},{ref()}))"


def array_constant():
    rows, cols = rng.randrange(1, 4), rng.randrange(1, 5)
    item = rng.choice([number, string, lambda: rng.choice(["TRUE", "FALSE", "-1", "#N/A"])])
    return "{" + ";".join(",".join(item() for _ in range(cols)) for _ in range(rows)) + "}"


def nested_if(depth):
    if depth == 0 or rng.random() < 0.25:
        return rng.choice([scalar, arith, string])()
    return f"IF({condition()},{nested_if(depth - 1)},{nested_if(depth - 1)})"


def lookup():
    r = rng.random()
    if r < 0.35:
        return f"VLOOKUP({ref()},{rng_ref()},{rng.randrange(2, 9)},{rng.choice(['FALSE', '0', 'TRUE'])})"
    if r < 0.6:
        return f"INDEX({rng_ref()},MATCH({ref()},{rng_ref()},0){',' + str(rng.randrange(1, 5)) if rng.random() < 0.3 else ''})"
    if r < 0.75:
        return f"HLOOKUP({string()},{rng_ref()},{rng.randrange(2, 6)},FALSE)"
    if r < 0.9:
        return f"LOOKUP(2,1/({rng_ref()}={ref()}),{rng_ref()})"
    return f"INDEX({array_constant()},{rng.randrange(1, 3)},{rng.randrange(1, 3)})"


def aggregate():
    r = rng.random()
    if r < 0.3:
        crit = [f"{rng_ref()},{rng.choice([string(), ref(), chr(34) + '>=' + chr(34) + '&' + ref(), chr(34) + '<>' + chr(34)])}"
                for _ in range(rng.randrange(1, 4))]
        return f"SUMIFS({rng_ref()},{','.join(crit)})"
    if r < 0.45:
        return f"COUNTIF({rng_ref()},{rng.choice([string(), chr(34) + '>' + chr(34) + '&' + ref(), ref()])})"
    if r < 0.6:
        return f"SUMPRODUCT(({rng_ref()}={string()})*({rng_ref()}>0),{rng_ref()})"
    if r < 0.75:
        return f"{rng.choice(['SUM', 'AVERAGE', 'MAX', 'MIN', 'COUNT', 'COUNTA'])}({','.join(rng_ref() for _ in range(rng.randrange(1, 4)))})"
    if r < 0.85:
        return f"SUM({rng_ref()} {rng_ref()})"
    return f"SUBTOTAL({rng.choice(['9', '109', '1'])},{rng_ref()})"


def text_formula():
    r = rng.random()
    if r < 0.3:
        return f"{ref()}&\" - \"&TEXT({ref()},\"yyyy-mm-dd\")"
    if r < 0.5:
        return f"CONCATENATE({string()},\" \",{ref()},\" (\",{ref()},\")\")"
    if r < 0.7:
        return f"TRIM(MID({ref()},FIND(\"-\",{ref()})+1,LEN({ref()})))"
    if r < 0.85:
        return f"SUBSTITUTE(UPPER({ref()}),\"\"\"\",\"'\")"
    return f"INDIRECT(\"'\"&{ref()}&\"'!B\"&ROW())"


def dates():
    r = rng.random()
    if r < 0.4:
        return f"DATE(YEAR({ref()}),MONTH({ref()})+{rng.randrange(1, 13)},0)"
    if r < 0.7:
        return f"NETWORKDAYS({ref()},EOMONTH({ref()},0),{rng_ref()})"
    return f"DATEDIF({ref()},TODAY(),\"m\")/12"


def financial():
    return rng.choice([
        f"PMT({ref()}/12,{ref()}*12,-{ref()})",
        f"ROUND(NPV({ref()},{rng_ref()})+{ref()},2)",
        f"IFERROR(IRR({rng_ref()}),0)",
        f"FV(TaxRate/12,{rng.randrange(12, 360)},-{ref()},0,1)",
        f"{ref()}*(1+{number()}%)",
    ])


def top():
    r = rng.random()
    if r < 0.2:
        body = nested_if(rng.randrange(1, 5))
    elif r < 0.4:
        body = lookup()
    elif r < 0.55:
        body = aggregate()
    elif r < 0.65:
        body = text_formula()
    elif r < 0.72:
        body = dates()
    elif r < 0.8:
        body = financial()
    elif r < 0.87:
        body = f"SUM({array_constant()}*{rng_ref()})" if rng.random() < 0.5 else array_constant()
    else:
        body = arith()
    if rng.random() < 0.2:
        body = f"IFERROR({body},{rng.choice(['0', chr(34) + chr(34), '#N/A', string()])})"
    return "=" + body


def main():
    out = pathlib.Path(__file__).with_name("formulas.txt")
    lines = [top() for _ in range(COUNT)]
    out.write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
