/*
 * Builds the simulator's command bars from a compact text catalogue and answers lookups over the
 * resulting tree. ReadCommandBars scans the text line by line and keeps a stack of the control
 * lists open at each indent depth, so each control lands in the list of the nearest less-indented
 * line above it. Fields and Number split and convert each line, and both abort on anything
 * malformed. DefaultCommandBars feeds the built-in catalogue through the same reader. FindControl
 * and ControlCount walk the finished bars recursively in catalogue order.
 */
#include "xlsim/command_bars.h"

#include <cstdlib>
#include <functional>

namespace xlsim {

namespace {

// The default catalogue. Ids follow the host's own numbering of its built-in commands, so that one
// command appearing on a menu and on a toolbar has one id.
constexpr std::u16string_view kDefaultBars =
    uR"(=Worksheet Menu Bar|1
  &File|30002|10
    &New...|18|1|Ctrl+N
    &Open...|23|1|Ctrl+O
    &Close|106
    &Save|3|1|Ctrl+S
    Save &As...|748
    Save as Web Pa&ge...|3823
    Save &Workspace...|846
    File Searc&h...|5905
    Per&mission|31013|10
      &Unrestricted Access|7990
      &Do Not Distribute|7991
      Restrict Permission &As...|7992
    We&b Page Preview|3655
    Page Set&up...|247
    Prin&t Area|30255|10
      &Set Print Area|364
      &Clear Print Area|1584
    Print Pre&view|109
    &Print...|4|1|Ctrl+P
    Sen&d To|30095|10
      &Mail Recipient|3738
      Mail Recipient (for &Review)...|2188
      Routing Recipient...|259
      &Exchange Folder...|1595
      Online Meeting Participant|3740
      Recipient using Internet Fa&x Service...|5852
    Propert&ies|750
    E&xit|752
  &Edit|30003|10
    &Undo|128|1|Ctrl+Z
    &Redo|129|1|Ctrl+Y
    Cu&t|21|1|Ctrl+X
    &Copy|19|1|Ctrl+C
    Clip&board...|809
    &Paste|22|1|Ctrl+V
    Paste &Special...|755|1|Ctrl+Alt+V
    Paste as &Hyperlink|2787|1||off
    F&ill|30187|10
      &Down|2078|1|Ctrl+D
      &Right|2079|1|Ctrl+R
      &Up|2081
      &Left|2080
      &Across Worksheets...|1574
      &Series...|1573
      &Justify|1575
    Cle&ar|30017|10
      &All|1964
      &Formats|368
      &Contents|1965|1|Del
      Co&mments|1966
    &Delete...|478
    De&lete Sheet|847
    &Move or Copy Sheet...|848
    &Find...|1849|1|Ctrl+F
    R&eplace...|313|1|Ctrl+H
    &Go To...|757|1|Ctrl+G
    Lin&ks...|759
    &Object|2785|12
      &Edit|5620
      &Open|5621
      &Convert...|5622
  &View|30004|10
    &Normal|723
    &Page Break Preview|5745
    Tas&k Pane|5746|1|Ctrl+F1
    &Toolbars|30045|10
      Standard|7100
      Formatting|7101
      Borders|7102
      Chart|7103
      Drawing|7104
      Forms|7105
      Picture|7106
      Reviewing|7107
      &Customize...|797
    &Formula Bar|1606
    &Status Bar|1607
    &Header and Footer...|1585
    &Comments|1589
    Custo&m Views...|950
    F&ull Screen|178
    &Zoom...|925
  &Insert|30005|10
    Cell&s...|295|1|Ctrl+Shift+=
    &Rows|296
    &Columns|297
    &Worksheet|852|1|Shift+F11
    C&hart...|1957
    &Symbol...|308
    Page &Break|509
    &Function...|385|1|Shift+F3
    &Name|30044|10
      &Define...|1643|1|Ctrl+F3
      &Paste...|2038|1|F3
      &Create...|1644|1|Ctrl+Shift+F3
      &Apply...|1645
      &Label...|1646
    Co&mment|2031|1|Shift+F2
    &Picture|30176|10
      &Clip Art...|682
      &From File...|2619
      From &Scanner or Camera...|3011
      &Organization Chart|5976
      &AutoShapes|204
      &WordArt...|1031
    &Diagram...|5851
    &Object...|546
    Hyperl&ink...|1576|1|Ctrl+K
  F&ormat|30006|10
    C&ells...|855|1|Ctrl+1
    &Row|30025|10
      H&eight...|541
      &AutoFit|542
      &Hide|883|1|Ctrl+9
      &Unhide|884|1|Ctrl+Shift+(
    &Column|30026|10
      W&idth...|543
      &AutoFit Selection|544
      &Hide|886|1|Ctrl+0
      &Unhide|887
      &Standard Width...|1566
    S&heet|30027|10
      &Rename|889
      &Hide|890
      &Unhide...|891
      &Background...|1557
      &Tab Color...|5621
    &AutoFormat...|858
    Con&ditional Formatting...|3058
    &Style...|254|1|Alt+'
  &Tools|30007|10
    &Spelling...|2|1|F7
    &Research...|7343|1|Alt+Click
    &Error Checking...|6049
    S&peech|30318|10
      Show Text To Speech Toolbar|5864
      Speech &Recognition|5865
    Shared Wor&kspace...|5873
    S&hare Workbook...|2040
    &Track Changes|30088|10
      &Highlight Changes...|2041
      &Accept or Reject Changes...|2042
      &Compare and Merge Workbooks...|3059
    Protectio&n|30029|10
      &Protect Sheet...|893
      Allow Users to Edit Ran&ges...|5862
      Protect &Workbook...|894
      Protect and &Share Workbook...|3037
    O&nline Collaboration|30216|10
      &Meet Now|3170
      Sc&hedule Meeting...|3171
      &Web Discussions|3172
    &Goal Seek...|1571
    Sc&enarios...|1572
    F&ormula Auditing|30346|10
      Trace &Precedents|451
      Trace &Dependents|452
      Trace &Error|453
      Remove &All Arrows|454
      E&valuate Formula|5911
      Show &Watch Window|5910
      Formula &Auditing Mode|5909|1|Ctrl+`
      &Show Formula Auditing Toolbar|5912
    &Macro|30017|10
      &Macros...|186|1|Alt+F8
      &Record New Macro...|184
      &Security...|3627
      &Visual Basic Editor|1695|1|Alt+F11
      Script &Editor|5632|1|Alt+Shift+F11
    Add-&Ins...|943
    &AutoCorrect Options...|793
    &Customize...|797
    &Options...|522
  &Data|30011|10
    &Sort...|928
    &Filter|30031|10
      Auto&Filter|899
      &Show All|900
      &Advanced Filter...|901
    F&orm...|860
    Su&btotals...|929
    Va&lidation...|1661
    &Table...|1567
    Te&xt to Columns...|1568
    Co&nsolidate...|1569
    &Group and Outline|30032|10
      &Hide Detail|1853
      &Show Detail|1854
      &Group...|3159|1|Alt+Shift+Right
      &Ungroup...|3160|1|Alt+Shift+Left
      &Auto Outline|3161
      &Clear Outline|3162
      S&ettings...|3163
    &PivotTable and PivotChart Report...|1570
    Import External &Data|30326|10
      &Import Data...|3150
      &New Web Query...|3151
      New &Database Query...|3152
      &Edit Query...|3153
      Data Range &Properties...|3154
      Para&meters...|3155
    &List|30340|10
      &Create List...|7192|1|Ctrl+L
      &Resize List...|7193
      &Total Row|7194
      C&onvert to Range|7195
    &XML|30341|10
      &Import...|7196
      &Export...|7197
      &Refresh XML Data|7198
      XML &Source...|7199
    &Refresh Data|459
  &Window|30009|10
    &New Window|303
    &Arrange...|298
    Compare Side b&y Side with...|6043
    &Hide|865
    &Unhide...|866
    &Split|302
    &Freeze Panes|443
  &Help|30010|10
    Spreadsheet &Help|984|1|F1
    Show the &Assistant|3629
    &Online Help|5840
    &Contact Us|5841
    Check for &Updates|5842
    Detect and &Repair...|5843
    Acti&vate Product...|5844
    Customer &Feedback Options...|5845
    &About|927
=Standard|0
  &New|2520|1|Ctrl+N
  &Open...|23|1|Ctrl+O
  &Save|3|1|Ctrl+S
  Permission (Unrestricted Access)|7990
  &Mail Recipient|3738
  &Print (Default Printer)|2521
  Print Pre&view|109
  &Spelling...|2|1|F7
  &Research...|7343
  Cu&t|21|1|Ctrl+X
  &Copy|19|1|Ctrl+C
  &Paste|22|13|Ctrl+V
    &Paste|22|1|Ctrl+V
    &Formulas|5837
    &Values|5838
    No &Borders|5839
    &Transpose|5836
    Paste &Link|2788
    Paste &Special...|755
  &Format Painter|108
  &Undo|128|14|Ctrl+Z
    Typing|5901
    Clear|5902
  &Redo|129|14|Ctrl+Y
    Typing|5903
    Clear|5904
  Insert Hyperl&ink|1576|1|Ctrl+K
  &AutoSum|226|13|Alt+=
    &Sum|226
    &Average|5830
    &Count|5831
    &Max|5832
    M&in|5833
    &More Functions...|385
  Sort &Ascending|210
  Sort &Descending|211
  &Chart Wizard|436
  &Drawing|204
  &Zoom:|1733|4
  Spreadsheet &Help|984|1|F1
  &Macro Button|1
=Formatting|0
  &Font:|1728|4
  &Font Size:|1731|4
  &Bold|113|1|Ctrl+B
  &Italic|114|1|Ctrl+I
  &Underline|115|1|Ctrl+U
  Align &Left|120
  &Center|122
  Align &Right|121
  &Merge and Center|402
  C&urrency Style|395
  &Percent Style|396|1|Ctrl+Shift+%
  Co&mma Style|397
  &Increase Decimal|398
  &Decrease Decimal|399
  Decrease In&dent|3162
  Increase I&ndent|3161
  &Borders|203|11
    &Bottom Border|5850
    &Top Border|5853
    &Left Border|5854
    &Right Border|5855
    &No Border|5856
    &All Borders|5857
    &Outside Borders|5858
    Thick Box Bor&der|5859
    Dra&w Borders...|5860
  Fill Colo&r|1691|13
    &No Fill|5880
    &More Colors...|5881
  F&ont Color|401|13
    &Automatic|5882
    &More Colors...|5883
=Borders|0
  &Draw Border|5860
  Draw Border &Grid|5861
  &Erase Border|5863
  &Line Style|5866|4
  Line &Color|5867|13
    &Automatic|5884
    &More Colors...|5885
=Chart|0
  Chart &Objects|1730|4
  &Format Selected Object...|1732
  Chart &Type|1734|11
    &Area Chart|5890
    &Bar Chart|5891
    &Column Chart|5892
    &Line Chart|5893
    &Pie Chart|5894
  &Legend|1735
  &Data Table|1736
  By &Row|1737
  By &Column|1738
  Angle &Clockwise|1739
  Angle &Counterclockwise|1740
=Drawing|0
  D&raw|30099|10
    &Group|164
    &Ungroup|165
    Re&group|166
    O&rder|30100|10
      Bring to Fron&t|170
      Send to Bac&k|171
      Bring &Forward|172
      Send &Backward|173
    &Nudge|30101|10
      &Up|5870
      &Down|5871
      &Left|5872
      &Right|5874
    Rotate or Fl&ip|30102|10
      Free Rotat&e|174
      Rotate &Left 90°|175
      Rotate &Right 90°|176
      Flip &Horizontal|177
      Flip &Vertical|179
  Select &Objects|182
  A&utoShapes|30103|10
    &Lines|30104|11
      &Line|1111
      &Arrow|1112
      &Double Arrow|1113
      &Curve|1114
      &Freeform|1115
      &Scribble|1116
    &Basic Shapes|30105|11
      &Rectangle|1120
      &Oval|1121
      &Triangle|1122
  &Line|1111
  &Arrow|1112
  &Rectangle|1120
  &Oval|1121
  &Text Box|139
  Insert &WordArt|1031
  Insert &Diagram|5851
  Insert &Clip Art|682
  Insert &Picture from File|2619
  &Fill Color|1691
  &Line Color|1692
  &Font Color|401
  Line &Style|1693
  &Dash Style|1694
  A&rrow Style|1696
  &Shadow Style|1697
  &3-D Style|1698
=Forms|0
  &Label|1950
  &Edit Box|1951
  &Group Box|1952
  &Button|1953
  &Check Box|1954
  &Option Button|1955
  &List Box|1956
  &Combo Box|1958
  &Scroll Bar|1959
  S&pinner|1960
  &Control Properties|1961
  &Toggle Grid|1962
=Picture|0
  &Insert Picture from File|2619
  &Color|6100|11
    &Automatic|6101
    &Grayscale|6102
    &Black and White|6103
    &Washout|6104
  More &Contrast|6105
  Less C&ontrast|6106
  More &Brightness|6107
  Less B&rightness|6108
  &Crop|6109
  Rotate &Left 90°|175
  &Line Style|1693
  Co&mpress Pictures...|6110
  &Format Picture...|6111
  Set &Transparent Color|6112
  &Reset Picture|6113
=Reviewing|0
  &New Comment|2031
  &Previous Comment|1596
  &Next Comment|1597
  Show &All Comments|1598
  &Delete Comment|1599
  &Track Changes...|2041
  &Send to Mail Recipient (as Attachment)...|3738
=Formula Auditing|0
  &Error Checking|6049
  Trace &Precedents|451
  Remove Precedent Arrows|455
  Trace &Dependents|452
  Remove Dependent Arrows|456
  Remove &All Arrows|454
  Trace &Error|453
  &New Comment|2031
  Circle &Invalid Data|457
  Clear Validation &Circles|458
  &Show Watch Window|5910
  E&valuate Formula|5911
=Stop Recording|0
  &Stop Recording|2186
=Cell|2
  Cu&t|21|1|Ctrl+X
  &Copy|19|1|Ctrl+C
  &Paste|22|1|Ctrl+V
  Paste &Special...|755
  &Insert...|3181
  &Delete...|292
  Clear Co&ntents|3125
  Insert Co&mment|2031
  &Format Cells...|855|1|Ctrl+1
  Pic&k From Drop-down List...|1966
  &Add Watch|6047
  &Create List...|7192|1|Ctrl+L
  &Hyperlink...|1576|1|Ctrl+K
  &Look Up...|7343
=Column|2
  Cu&t|21|1|Ctrl+X
  &Copy|19|1|Ctrl+C
  &Paste|22|1|Ctrl+V
  Paste &Special...|755
  &Insert|297
  &Delete|294
  Clear Co&ntents|3125
  &Format Cells...|855
  &Column Width...|543
  &Hide|886
  &Unhide|887
=Row|2
  Cu&t|21|1|Ctrl+X
  &Copy|19|1|Ctrl+C
  &Paste|22|1|Ctrl+V
  Paste &Special...|755
  &Insert|296
  &Delete|293
  Clear Co&ntents|3125
  &Format Cells...|855
  &Row Height...|541
  &Hide|883
  &Unhide|884
=Ply|2
  &Insert...|945
  &Delete|847
  &Rename|889
  &Move or Copy...|848
  &Select All Sheets|946
  &Tab Color...|5621
  &View Code|1561
)";

// Splits a line at every '|' and keeps empty fields: "a||b" gives "a", "" and "b", and a line with
// no bar gives one field holding the whole line. On the last pass bar is npos, so substr(start,
// npos - start) runs to the end of the line.
std::vector<std::u16string_view> Fields(std::u16string_view line) {
    std::vector<std::u16string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find(u'|', start);
        fields.push_back(line.substr(start, bar - start));
        // The check comes after the push so that the text after the last bar is kept as the final
        // field.
        if (bar == std::u16string_view::npos) {
            return fields;
        }
        start = bar + 1;
    }
}

// Reads an unsigned decimal field; "30002" builds up as 3, 30, 300, 3000, 30002 as the digits
// accumulate. An empty field or any non-digit aborts, a sign or a space included, since the
// catalogue is fixed text and a bad line means a bad catalogue.
std::int32_t Number(std::u16string_view text) {
    if (text.empty()) {
        std::abort();
    }
    std::int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            std::abort();
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

}  // namespace

// Walks the bars in order and, within each bar, its controls depth-first, checking each control
// before its own contents; it returns the first control whose id matches. The lambda sits in a
// std::function so it can call itself through the captured reference.
CommandBarControlData* CommandBarSet::FindControl(std::int32_t id) const {
    std::function<CommandBarControlData*(
        const std::vector<std::shared_ptr<CommandBarControlData>>&)>
        find = [&](const std::vector<std::shared_ptr<CommandBarControlData>>& controls)
        -> CommandBarControlData* {
        for (const auto& control : controls) {
            if (control->id == id) {
                return control.get();
            }
            // A match anywhere inside this control's subtree wins over its later siblings.
            if (CommandBarControlData* inner = find(control->controls)) {
                return inner;
            }
        }
        return nullptr;
    };
    for (const auto& bar : bars) {
        if (CommandBarControlData* found = find(bar->controls)) {
            return found;
        }
    }
    return nullptr;
}

// Counts every control at every depth. Each list adds its own size plus the counts beneath its
// members, so a popup and each of its entries all count.
std::size_t CommandBarSet::ControlCount() const {
    std::function<std::size_t(const std::vector<std::shared_ptr<CommandBarControlData>>&)> count =
        [&](const std::vector<std::shared_ptr<CommandBarControlData>>& controls) {
            std::size_t n = controls.size();
            for (const auto& control : controls) {
                n += count(control->controls);
            }
            return n;
        };
    std::size_t n = 0;
    for (const auto& bar : bars) {
        n += count(bar->controls);
    }
    return n;
}

// Lines are handled in order and each control is attached as it is read. The text's order
// therefore becomes the order of the bars and of every control list.
CommandBarSet ReadCommandBars(std::u16string_view text) {
    CommandBarSet set;
    // The open popups of the current bar, by depth (depth 1 holds the bar's own controls).
    std::vector<std::vector<std::shared_ptr<CommandBarControlData>>*> open;
    while (!text.empty()) {
        const std::size_t end = text.find(u'\n');
        std::u16string_view line = text.substr(0, end);
        // The final line may lack a newline. Then find gives npos, the rest of the text becomes
        // the line, and text is emptied so the loop ends.
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
        // Blank lines carry nothing. This includes the empty tail after the catalogue's last
        // newline.
        if (line.empty()) {
            continue;
        }
        // A bar line must hold exactly a name and a type after '='; any other field count aborts.
        if (line.front() == u'=') {
            const auto fields = Fields(line.substr(1));
            if (fields.size() != 2) {
                std::abort();
            }
            auto bar = std::make_shared<CommandBarData>();
            bar->name = std::u16string(fields[0]);
            // NameLocal starts equal to Name, because the catalogue has no separate local name.
            bar->nameLocal = bar->name;
            bar->type = Number(fields[1]);
            set.bars.push_back(bar);
            // A new bar restarts the stack with only its own list. Without this, the next indented
            // lines could attach to the previous bar's popups.
            open.assign(1, &bar->controls);
            continue;
        }
        // Only leading spaces count toward the indent; any other character ends it and stays in
        // the caption.
        std::size_t indent = 0;
        while (indent < line.size() && line[indent] == u' ') {
            ++indent;
        }
        const std::size_t depth = indent / 2;
        // Two spaces make one level. A control line before any bar line aborts because the stack
        // is empty. A line may go at most one level deeper than the line above: after a depth-1
        // control the stack holds two lists, so a depth-3 line aborts.
        if (indent % 2 != 0 || depth == 0 || depth > open.size()) {
            std::abort();
        }
        const auto fields = Fields(line.substr(indent));
        // Caption and id are required. Type, shortcut text and the disable flag are optional in
        // that order, so a disabled control without a shortcut keeps an empty fourth field, as in
        // "Paste as &Hyperlink|2787|1||off".
        if (fields.size() < 2 || fields.size() > 5) {
            std::abort();
        }
        auto control = std::make_shared<CommandBarControlData>();
        control->caption = std::u16string(fields[0]);
        control->id = Number(fields[1]);
        // Fields that are not given keep the struct defaults: a button, no shortcut text, enabled.
        if (fields.size() > 2) {
            control->type = Number(fields[2]);
        }
        if (fields.size() > 3) {
            control->shortcutText = std::u16string(fields[3]);
        }
        if (fields.size() > 4) {
            // The fifth field may only read "off"; any other text aborts.
            if (fields[4] != u"off") {
                std::abort();
            }
            control->enabled = false;
        }
        // Trace: after "  &File|30002|10" the stack holds the bar's list and File's list. "
        // &New...|18|1|Ctrl+N" sits at depth 2, keeps both and lands in File. The next "
        // &Edit|30003|10" sits at depth 1, cuts the stack back to the bar's list, and so becomes
        // File's sibling.
        open.resize(depth);
        // The stack holds pointers to the vectors themselves, not to their elements, so growing
        // this list leaves every stored pointer valid. Each such vector lives inside a bar or
        // control that a shared_ptr keeps alive.
        open.back()->push_back(control);
        // Every control opens a level for the lines below it, whatever its type. Only the next
        // line's depth decides whether anything goes into it.
        open.push_back(&control->controls);
    }
    return set;
}

// Parses the catalogue afresh on each call, so every caller gets its own tree and an empty
// executed list.
CommandBarSet DefaultCommandBars() {
    return ReadCommandBars(kDefaultBars);
}

}  // namespace xlsim
