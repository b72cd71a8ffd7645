#!/usr/bin/env python3
"""Checks the ribbon document against the add-in's callback interface.

    customui_test.py customui.xml gridmate.idl

The document must be well-formed XML in the 2006/01 customUI namespace, give every control a
distinct id, and name only callbacks that IRibbonCallback declares; IRibbonCallback must declare
its members with the DISPIDs 1 to 15 in their fixed order. The tab's groups and controls must be
exactly those of LAYOUT: same order, nesting, kind, size and callbacks, and nothing else.
"""
import re
import sys
import xml.dom.minidom

NAMESPACE = "http://schemas.microsoft.com/office/2006/01/customui"
CALLBACK_MEMBERS = [
    "OnRibbonLoaded", "OnRibbonAction", "OnRibbonAction2", "OnRibbonGetLabel",
    "OnRibbonGetImage", "OnRibbonGetKeytip", "OnRibbonGetScreentip", "OnRibbonGetSupertip",
    "OnRibbonGetVisible", "OnRibbonGetPressed", "OnRibbonGetEnabled", "OnRibbonOnChange",
    "OnRibbonGetText", "GetContent", "OnUndo",
]
CALLBACK_ATTRIBUTE = re.compile(r"^(onLoad|onAction|onChange|get[A-Z][A-Za-z]*)$")

# The callbacks of a control, by the letters LAYOUT uses.
CALLBACKS = {
    "L": ("getLabel", "OnRibbonGetLabel"),
    "I": ("getImage", "OnRibbonGetImage"),
    "E": ("getEnabled", "OnRibbonGetEnabled"),
    "P": ("getPressed", "OnRibbonGetPressed"),
    "A": ("onAction", "OnRibbonAction"),
    "A2": ("onAction", "OnRibbonAction2"),
    "T": ("getTitle", "OnRibbonGetLabel"),
    "C": ("getContent", "GetContent"),
}

# The tab's contents in document order: depth below the tab, element, id ("" for none), size,
# itemSize ("" where the element has none) and callbacks. Labels and images come from the
# add-in's control table, never from the document, so no element may carry other attributes.
LAYOUT = [
    (0, "group", "Veltrum_GroupNavigate", "", "", "L I"),
    (1, "button", "Veltrum_Previous", "large", "", "A2 L I E"),
    (1, "button", "Veltrum_Next", "large", "", "A2 L I E"),
    (1, "dynamicMenu", "Veltrun_History", "large", "", "C L I E"),
    (0, "group", "Veltrum_GroupBookmark", "", "", "L I"),
    (1, "menu", "Veltrum_AddBookmark", "large", "", "L I E"),
    (2, "menuSeparator", "Veltrum_AddBookmark_Flag", "", "", "T"),
    (2, "button", "Veltrum_AddBookmark_Flag_Blue", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Flag_Red", "", "", "A2 L I"),
    (2, "menuSeparator", "Veltrum_AddBookmark_Color", "", "", "T"),
    (2, "button", "Veltrum_AddBookmark_Color_Red", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Color_Yellow", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Color_Blue", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Color_Green", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Color_White", "", "", "A2 L I"),
    (2, "button", "Veltrum_AddBookmark_Color_Black", "", "", "A2 L I"),
    (1, "splitButton", "Veltrum_DeleteBookmarks", "large", "", "E"),
    (2, "button", "Veltrum_DeleteBookmark", "", "", "A2 L I E"),
    (2, "menu", "", "", "large", ""),
    (3, "button", "Veltrum_DeleteAllBookmarks", "", "", "A2 L I E"),
    (1, "button", "Veltrum_ListBookmark", "normal", "", "A2 L I E"),
    (1, "button", "Veltrum_PrevBookmark", "normal", "", "A2 L I E"),
    (1, "button", "Veltrum_NextBookmark", "normal", "", "A2 L I E"),
    (0, "group", "Veltrum_GroupTools", "", "", "L I"),
    (1, "button", "Veltrum_FormulaEditor", "large", "", "A2 L I E"),
    (1, "button", "Veltrum_Find", "large", "", "A2 L I E"),
    (1, "button", "Veltrum_Selection", "large", "", "A2 L I E"),
    (0, "group", "Veltrum_GroupContent", "", "", "L I"),
    (1, "button", "Veltrum_Text", "large", "", "A2 L I E"),
    (0, "group", "Veltrum_GroupShow", "", "", "L I"),
    (1, "checkBox", "Veltrum_DataShowPane", "", "", "A L P E"),
    (1, "checkBox", "Veltrum_ShowHighLightCell", "", "", "A L P E"),
    (1, "button", "Veltrum_Shortcuts", "large", "", "A2 L I"),
    (1, "button", "Veltrum_Setting", "large", "", "A2 L I"),
    (1, "menu", "Veltrum_HelpButton", "large", "normal", "L I"),
    (2, "button", "Veltrum_Web", "", "", "A2 L I"),
    (2, "button", "Veltrum_About", "", "", "A2 L I"),
]


def declared_members(idl_text):
    body = re.search(r"interface\s+IRibbonCallback\s*:\s*IDispatch\s*\{(.*?)\};", idl_text, re.S)
    if body is None:
        raise AssertionError("IRibbonCallback is not declared")
    return [(int(dispid), name) for dispid, name in
            re.findall(r"\[id\((\d+)\)\]\s*HRESULT\s+(\w+)\s*\(", body.group(1))]


def expected_row(depth, tag, control_id, size, item_size, callbacks):
    attributes = {}
    if control_id:
        attributes["id"] = control_id
    if size:
        attributes["size"] = size
    if item_size:
        attributes["itemSize"] = item_size
    for letter in callbacks.split():
        name, value = CALLBACKS[letter]
        attributes[name] = value
    return depth, tag, sorted(attributes.items())


def actual_rows(element, depth=0):
    """The element children of element and their descendants, in document order."""
    rows = []
    for child in element.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            rows.append((depth, child.tagName, sorted(child.attributes.items())))
            rows.extend(actual_rows(child, depth + 1))
    return rows


def layout_failures(dom):
    path = [dom.documentElement]
    for tag in ("ribbon", "tabs", "tab"):
        children = [c for c in path[-1].childNodes if c.nodeType == c.ELEMENT_NODE]
        if [c.tagName for c in children] != [tag]:
            return [f"{path[-1].tagName} must hold exactly one {tag}"]
        path.append(children[0])
    tab = path[-1]
    failures = []
    if sorted(tab.attributes.items()) != [("id", "Veltrum_VeltrumTab"), ("label", "Veltrum")]:
        failures.append(f"tab attributes {sorted(tab.attributes.items())}")
    expected = [expected_row(*row) for row in LAYOUT]
    actual = actual_rows(tab)
    for index in range(max(len(expected), len(actual))):
        want = expected[index] if index < len(expected) else "nothing"
        got = actual[index] if index < len(actual) else "nothing"
        if want != got:
            failures.append(f"element {index + 1} of the tab: expected {want}, found {got}")
            break  # the rest is shifted: one message says where the layout departs
    return failures


def main():
    document_path, idl_path = sys.argv[1], sys.argv[2]
    failures = []

    members = declared_members(open(idl_path, encoding="utf-8").read())
    expected = list(enumerate(CALLBACK_MEMBERS, start=1))
    if members != expected:
        failures.append(f"IRibbonCallback members {members} are not {expected}")

    dom = xml.dom.minidom.parse(document_path)  # raises on a malformed document
    root = dom.documentElement
    if root.tagName != "customUI" or root.getAttribute("xmlns") != NAMESPACE:
        failures.append("the root is not a customUI element of the 2006/01 namespace")
    if root.getAttribute("onLoad") != "OnRibbonLoaded":
        failures.append("onLoad is not OnRibbonLoaded")

    ids = []
    for element in dom.getElementsByTagName("*"):
        for name, value in element.attributes.items():
            if name == "id":
                ids.append(value)
            elif CALLBACK_ATTRIBUTE.match(name) and value not in CALLBACK_MEMBERS:
                failures.append(f"{element.tagName} {element.getAttribute('id')}: "
                                f"{name}={value} names no callback")
    duplicates = sorted({i for i in ids if ids.count(i) > 1})
    if duplicates:
        failures.append(f"ids used twice: {duplicates}")
    if len(dom.getElementsByTagName("tab")) != 1 or len(dom.getElementsByTagName("group")) != 5:
        failures.append("the document must hold one tab with five groups")

    failures.extend(layout_failures(dom))

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
