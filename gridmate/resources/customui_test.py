#!/usr/bin/env python3
"""Checks the ribbon document against the add-in's callback interface.

    customui_test.py customui.xml gridmate.idl

The document must be well-formed XML in the 2006/01 customUI namespace, give every control a
distinct id, and name only callbacks that IRibbonCallback declares; IRibbonCallback must declare
its members with the DISPIDs 1 to 15 in their fixed order.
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


def declared_members(idl_text):
    body = re.search(r"interface\s+IRibbonCallback\s*:\s*IDispatch\s*\{(.*?)\};", idl_text, re.S)
    if body is None:
        raise AssertionError("IRibbonCallback is not declared")
    return [(int(dispid), name) for dispid, name in
            re.findall(r"\[id\((\d+)\)\]\s*HRESULT\s+(\w+)\s*\(", body.group(1))]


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

    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
