#!/usr/bin/env python3
"""Checks of the Gridmate MSI package, built from a Windows build's files the way `make dist`
builds it (scripts/stage-dist, then scripts/build-msi).

    msi_test.py tables  --bin B --third-party P --version V --work W
        Reads the package's tables with msiinfo: files, components, registry rows, upgrade.
    msi_test.py install --bin B --third-party P --version V --work W [--update-registration]
        Installs, upgrades and removes the package with Wine's msiexec in a Wine prefix of its own
        (made under W and deleted at the end), per user and machine-wide, comparing registry and
        file snapshots; the simulated Excel loads the installed add-in. Also checks that
        installer/registration.tsv is what DllInstall "user" writes; --update-registration
        rewrites that file from it instead of failing.
"""
import argparse
import getpass
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile

import registry_export

ROOT = pathlib.Path(__file__).resolve().parents[2]
REGISTRATION = ROOT / "installer" / "registration.tsv"
UPGRADE_CODE = "{8D1EC9B0-6599-49EF-9AF9-C8D49B2FD86F}"
SETTINGS = "HKEY_CURRENT_USER\\Software\\Veltrum"
# Where the add-in's registration lives, below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; not the
# 32-bit view (Wine shows some keys of the 64-bit one there too), nor Windows Installer's records.
ADDIN_AREAS = ("software\\classes\\", "software\\microsoft\\office\\")
NOT_ADDIN_AREAS = ("software\\classes\\wow6432node\\", "software\\classes\\installer\\")
# Windows Installer's own records of installed products: keys it keeps once made, even empty.
INSTALLER_RECORDS = (
    "hkey_current_user\\software\\microsoft\\installer",
    "hkey_local_machine\\software\\classes\\installer",
    "hkey_local_machine\\software\\microsoft\\windows\\currentversion\\installer",
)
# Wine's own notes: display settings, written whenever a program with windows runs, and the
# network cards, filled in afresh at each start.
WINE_NOTES = (
    "hkey_current_user\\software\\wine",
    "hkey_local_machine\\software\\microsoft\\windows nt\\currentversion\\networkcards",
)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}", flush=True)
    return condition


def next_version(version):
    major, minor, patch = version.split(".")
    return f"{major}.{minor}.{int(patch) + 1}"


def build_packages(args, versions):
    """Stages the build's files as make dist does and builds one package per version."""
    stage = args.work / "stage"
    subprocess.run([ROOT / "scripts" / "stage-dist", args.bin, args.third_party, stage], check=True)
    packages = {}
    for version in versions:
        package = args.work / f"Gridmate-{version}.msi"
        subprocess.run([ROOT / "scripts" / "build-msi", "--source", stage, "--version", version,
                        "--output", package], check=True)
        packages[version] = package
    return stage, packages


def staged_files(stage):
    return sorted(p.relative_to(stage).as_posix() for p in stage.rglob("*") if p.is_file())


# ---------------------------------------------------------------------------------------------
# The tables


def msi_table(package, name):
    """The rows of a table as lists of fields (msiinfo export: three header lines first)."""
    out = subprocess.run(["msiinfo", "export", str(package), name], check=True,
                         capture_output=True).stdout.decode("utf-8")
    lines = out.replace("\r\n", "\n").split("\n")[3:]
    return [line.split("\t") for line in lines if line]


def directory_paths(package):
    """Each Directory key's path below the installation folder ("" for INSTALLDIR itself)."""
    rows = {r[0]: (r[1], r[2]) for r in msi_table(package, "Directory")}

    def path(key):
        if key == "INSTALLDIR":
            return ""
        if key not in rows or not rows[key][0]:
            return None
        parent = path(rows[key][0])
        name = rows[key][1].split("|")[-1]
        return None if parent is None else (f"{parent}/{name}" if parent else name)

    return {key: path(key) for key in rows}


def test_tables(args):
    version = args.version
    newer = next_version(version)
    stage, packages = build_packages(args, [version, newer])
    package = packages[version]
    tables = subprocess.run(["msiinfo", "tables", str(package)], check=True,
                            capture_output=True, text=True).stdout.split()
    for table in ("File", "Component", "Registry", "Directory", "Feature", "Upgrade", "RemoveFile"):
        check(table in tables, f"the package has a {table} table")

    # Every staged file, in its folder below the installation folder, and nothing else.
    folders = directory_paths(package)
    components = {r[0]: r for r in msi_table(package, "Component")}
    files = msi_table(package, "File")
    installed = []
    for file_key, component, name, *_ in files:
        folder = folders.get(components[component][2])
        long_name = name.split("|")[-1]
        installed.append(f"{folder}/{long_name}" if folder else long_name)
        # The file is what Windows Installer checks to see whether its component is there.
        check(components[component][5] == file_key, f"{long_name} is the key path of its component")
    check(sorted(installed) == staged_files(stage),
          f"the File table installs exactly the staged files:\n  {sorted(installed)}\n  {staged_files(stage)}")
    for required in ("Gridmate.dll", "Cellpeek.dll", "SciLexer.dll", "help/index.html",
                     "licences/RE2-License.txt", "licences/Scintilla-License.txt"):
        check(required in installed, f"the package installs {required}")

    # 64-bit components with GUIDs of their own that stay the same from one version to the next.
    guids = [c[1] for c in components.values()]
    check(len(set(guids)) == len(guids), "every component has a GUID of its own")
    for name, row in components.items():
        check(int(row[3]) & 256, f"component {name} is 64-bit")
    newer_guids = {r[0]: r[1] for r in msi_table(packages[newer], "Component")}
    check(newer_guids == {name: row[1] for name, row in components.items()},
          "the next version's components keep their names and GUIDs")

    # The registration: every row of registration.tsv below HKMU (-1), nothing else.
    file_keys = {r[0] for r in files}
    expected = set()
    for key, name, kind, data in read_registration():
        if name == "+":
            expected.add((key, "*", ""))
        else:
            expected.add((key, "" if name == "@" else name, "#" + data if kind == "integer" else data))
    rows = msi_table(package, "Registry")
    actual = set()
    for _, root, key, name, value, component in rows:
        check(root == "-1", f"{key} {name} is written below HKMU, not root {root}")
        check(component in components, f"registry component {component} exists")
        actual.add((key, name, value))
        for ref in re.findall(r"\[#([^\]]+)\]", value):
            check(ref in file_keys, f"{key} names the file [#{ref}] of the package")
    check(actual == expected, "the Registry table holds the rows of registration.tsv: "
          f"missing {sorted(expected - actual)}, extra {sorted(actual - expected)}")

    # Per user unless asked: no ALLUSERS in the package, no elevation needed (Word Count bit 8).
    properties = {r[0]: r[1] for r in msi_table(package, "Property")}
    check("ALLUSERS" not in properties, "the package installs per user unless ALLUSERS is given")
    check(properties.get("ProductVersion") == version, f"ProductVersion is {version}")
    check(properties.get("UpgradeCode") == UPGRADE_CODE, "the UpgradeCode is Gridmate's")
    newer_properties = {r[0]: r[1] for r in msi_table(packages[newer], "Property")}
    check(newer_properties.get("UpgradeCode") == UPGRADE_CODE, "the next version keeps the UpgradeCode")
    check(newer_properties.get("ProductCode") != properties.get("ProductCode"),
          "each build is a product of its own (major upgrade)")
    suminfo = subprocess.run(["msiinfo", "suminfo", str(package)], check=True, capture_output=True,
                             text=True).stdout
    # The Word Count property, which msiinfo shows as Source: 2 compressed, 8 no elevation.
    word_count = re.search(r"Source:\s*(\d+)", suminfo)
    check(word_count and int(word_count.group(1)) & 8, "the package needs no elevation per user")
    check(re.search(r"Template:\s*x64;", suminfo), "the package is for 64-bit Windows")

    # Older versions of the same upgrade code are found and removed; newer ones stop the install.
    upgrade = msi_table(package, "Upgrade")
    check(any(r[0] == UPGRADE_CODE and r[1] == "" and r[2] == version for r in upgrade),
          "older versions are upgraded")
    check(any(r[0] == UPGRADE_CODE and r[1] == version and int(r[4]) & 2 for r in upgrade),
          "newer versions are detected")


def read_registration():
    rows = []
    for line in REGISTRATION.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            rows.append(tuple(line.split("\t")))
    return rows


# ---------------------------------------------------------------------------------------------
# Under Wine


class WinePrefix:
    """A fresh 64-bit Wine prefix below a folder, removed again by close()."""

    def __init__(self, parent):
        self.path = pathlib.Path(tempfile.mkdtemp(prefix="wine-prefix.", dir=parent))
        self.env = dict(os.environ, WINEPREFIX=str(self.path), WINEARCH="win64",
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d")
        self.drive_c = self.path / "drive_c"
        self.user = getpass.getuser()
        self.run(["wineboot", "--init"], check=True)
        self.run(["wineserver", "--wait"])

    def run(self, command, check=False):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, errors="replace")
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} exited with {result.returncode}:\n{result.stdout}{result.stderr}")
        return result

    def wine(self, *args):
        return self.run(["wine", *args])

    def close(self):
        self.run(["wineserver", "-k"])
        self.run(["wineserver", "--wait"])
        shutil.rmtree(self.path, ignore_errors=True)

    @staticmethod
    def windows_path(path):
        return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")

    def msiexec(self, *args):
        result = self.wine("msiexec", *args)
        return result.returncode

    def registry(self):
        """The registry below HKCU\\Software and HKLM\\Software, one snapshot, read from the
        files Wine keeps it in once wineserver has written them and exited."""
        self.run(["wineserver", "--wait"])
        snapshot = {}
        for name, root in (("user.reg", "HKEY_CURRENT_USER"), ("system.reg", "HKEY_LOCAL_MACHINE")):
            text = (self.path / name).read_text(encoding="utf-8", errors="replace")
            keys = registry_export.parse_wine_hive(text, root)
            prefix = (root + "\\software").lower()
            snapshot.update({k: v for k, v in keys.items() if k == prefix or k.startswith(prefix + "\\")})
        return snapshot

    def files(self):
        """Every folder and file of drive C, with file sizes."""
        entries = set()
        for folder, dirs, names in os.walk(self.drive_c):
            relative = pathlib.Path(folder).relative_to(self.drive_c).as_posix()
            if relative.lower() in ("windows/installer", "windows/temp") or \
                    relative.lower().startswith(("windows/installer/", "windows/temp/")):
                continue  # Windows Installer's package cache and temporary files
            entries.add(relative + "/")
            for name in names:
                path = pathlib.Path(folder) / name
                if not path.is_symlink():
                    entries.add(f"{relative}/{name} {path.stat().st_size}")
        return entries

    def user_programs(self):
        return self.drive_c / "users" / self.user / "AppData" / "Local" / "Programs"


def comparable(snapshot):
    """Snapshot lines without Wine's display notes and without the empty record keys that
    Windows Installer keeps once made."""
    lines = registry_export.lines(snapshot, skip=WINE_NOTES)
    return {
        line for line in lines
        if not (" : " not in line and line.startswith(INSTALLER_RECORDS)
                and not any(other.startswith(line + " : ") or other.startswith(line + "\\ : ")
                            for other in lines))
    }


def same(before, after, what, skip=()):
    a = {l for l in comparable(before) if not l.startswith(skip)} if skip else comparable(before)
    b = {l for l in comparable(after) if not l.startswith(skip)} if skip else comparable(after)
    left, gone = sorted(b - a), sorted(a - b)
    return check(not left and not gone,
                 f"{what}: left behind {left[:20]}{' ...' if len(left) > 20 else ''}, "
                 f"removed {gone[:20]}{' ...' if len(gone) > 20 else ''}")


def addin_rows(before, after, root, folder, files):
    """The add-in's registration in after that before did not hold, below root, with the paths of
    folder written as the package writes them: [INSTALLDIR] for the folder, [#file] for its files."""
    rows = set()
    for key, name, kind, data in registry_export.added_rows(before, after, root):
        if not key.lower().startswith(ADDIN_AREAS) or key.lower().startswith(NOT_ADDIN_AREAS):
            continue
        rows.add((key.lower(), name.lower(), kind, tokens(data, folder, files)))
    return rows


def tokens(data, folder, files):
    folder = folder.rstrip("\\")
    lower = data.lower()
    if lower.rstrip("\\") == folder.lower():
        # A folder value: the package's [INSTALLDIR] ends in a backslash, the registration's not.
        return "[INSTALLDIR]"
    for relative, file_key in files.items():
        if lower == (folder + "\\" + relative.replace("/", "\\")).lower():
            return f"[#{file_key}]"
    return data


def file_keys(package):
    folders = directory_paths(package)
    components = {r[0]: r for r in msi_table(package, "Component")}
    keys = {}
    for file_key, component, name, *_ in msi_table(package, "File"):
        folder = folders.get(components[component][2])
        long_name = name.split("|")[-1]
        keys[f"{folder}/{long_name}" if folder else long_name] = file_key
    return keys


def products(prefix, snapshot):
    """(DisplayName, DisplayVersion) of every Gridmate entry in Apps & Features."""
    found = []
    for lower, (path, values) in snapshot.items():
        if "\\currentversion\\uninstall\\" in lower and values.get("DisplayName", ("", ""))[1] == "Gridmate":
            found.append(values.get("DisplayVersion", ("", ""))[1])
    return sorted(found)


def run_host(prefix, folder_windows, work):
    """The simulated Excel, run from a folder without add-in files, loads the installed add-in."""
    host_dir = pathlib.Path(tempfile.mkdtemp(prefix="host.", dir=work))
    try:
        shutil.copy2(prefix.host, host_dir / "installed_addin_host.exe")
        result = prefix.run(["wine", str(host_dir / "installed_addin_host.exe"), folder_windows])
        print(result.stdout, end="", flush=True)
        return check(result.returncode == 0, f"the simulated Excel loads the add-in from {folder_windows}")
    finally:
        shutil.rmtree(host_dir, ignore_errors=True)


def test_install(args):
    version, newer = args.version, next_version(args.version)
    stage, packages = build_packages(args, [version, newer])
    keys = file_keys(packages[version])
    prefix = WinePrefix(args.work)
    prefix.host = args.bin / "installed_addin_host.exe"
    try:
        install_scenarios(args, prefix, stage, packages, version, newer, keys)
    finally:
        prefix.close()


def install_scenarios(args, prefix, stage, packages, version, newer, keys):
    msi = {v: prefix.windows_path(p) for v, p in packages.items()}
    user_folder = f"C:\\users\\{prefix.user}\\AppData\\Local\\Programs\\Veltrum\\Gridmate"
    machine_folder = "C:\\Program Files\\Veltrum\\Gridmate"

    # Per user: the files where docs/install.md says, the registration, the add-in loads.
    print(f"== per user: msiexec /i Gridmate-{version}.msi /qn", flush=True)
    registry0, files0 = prefix.registry(), prefix.files()
    check(prefix.msiexec("/i", msi[version], "/qn") == 0, "the per-user install succeeds")
    registry1 = prefix.registry()
    installed = prefix.user_programs() / "Veltrum" / "Gridmate"
    for relative in staged_files(stage):
        check((installed / relative).is_file(), f"{relative} is installed in {user_folder}")
    msi_user_rows = addin_rows(registry0, registry1, "HKEY_CURRENT_USER\\", user_folder, keys)
    check(not addin_rows(registry0, registry1, "HKEY_LOCAL_MACHINE\\", user_folder, keys),
          "a per-user install writes no classes or add-in keys for the machine")
    check(products(prefix, registry1) == [version], f"Apps & Features lists Gridmate {version}")
    run_host(prefix, user_folder, args.work)

    # A newer package replaces the older one in place and keeps the user's settings.
    print(f"== upgrade: msiexec /i Gridmate-{newer}.msi /qn", flush=True)
    prefix.wine("reg", "add", SETTINGS + "\\Excel\\Gridmate\\Toolbar", "/v", "ShowHighLightCell",
                "/t", "REG_DWORD", "/d", "0", "/f")
    settings = {k: v for k, v in prefix.registry().items() if k.startswith(SETTINGS.lower())}
    check(settings, "the test's setting was written")
    check(prefix.msiexec("/i", msi[newer], "/qn") == 0, "the upgrade succeeds")
    registry2 = prefix.registry()
    check(products(prefix, registry2) == [newer], f"one product is left, version {newer}: {products(prefix, registry2)}")
    check({k: v for k, v in registry2.items() if k.startswith(SETTINGS.lower())} == settings,
          "the upgrade keeps the user's settings")
    check(addin_rows(registry0, registry2, "HKEY_CURRENT_USER\\", user_folder, keys) == msi_user_rows,
          "the upgraded product has the same registration")
    for relative in staged_files(stage):
        check((installed / relative).is_file(), f"{relative} is still installed after the upgrade")

    # An older package does not go over a newer one.
    print(f"== downgrade: msiexec /i Gridmate-{version}.msi /qn", flush=True)
    check(prefix.msiexec("/i", msi[version], "/qn") != 0, "installing an older version fails")
    check(products(prefix, prefix.registry()) == [newer], f"version {newer} stays installed")

    # Uninstall removes every file and key it added; the settings stay.
    print(f"== per user: msiexec /x Gridmate-{newer}.msi /qn", flush=True)
    check(prefix.msiexec("/x", msi[newer], "/qn") == 0, "the uninstall succeeds")
    registry3, files3 = prefix.registry(), prefix.files()
    same(registry0, registry3, "registry after uninstall, settings aside", skip=(SETTINGS.lower(),))
    check({k: v for k, v in registry3.items() if k.startswith(SETTINGS.lower())} == settings,
          "uninstall keeps the user's settings")
    check(files0 == files3, f"files after uninstall: left behind {sorted(files3 - files0)[:20]}, "
                            f"removed {sorted(files0 - files3)[:20]}")
    prefix.wine("reg", "delete", SETTINGS, "/f")
    registry3 = prefix.registry()

    # Machine-wide: Program Files and HKEY_LOCAL_MACHINE, and back.
    print(f"== machine-wide: msiexec /i Gridmate-{version}.msi ALLUSERS=1 /qn", flush=True)
    check(prefix.msiexec("/i", msi[version], "ALLUSERS=1", "/qn") == 0, "the machine-wide install succeeds")
    registry4 = prefix.registry()
    machine = prefix.drive_c / "Program Files" / "Veltrum" / "Gridmate"
    for relative in staged_files(stage):
        check((machine / relative).is_file(), f"{relative} is installed in {machine_folder}")
    check(not (prefix.user_programs() / "Veltrum").exists(), "nothing goes to the user's programs folder")
    msi_machine_rows = addin_rows(registry3, registry4, "HKEY_LOCAL_MACHINE\\", machine_folder, keys)
    check(not addin_rows(registry3, registry4, "HKEY_CURRENT_USER\\", machine_folder, keys),
          "a machine-wide install writes no classes or add-in keys for the user")
    check(msi_machine_rows == msi_user_rows,
          f"machine-wide, the registration is the per-user one below HKEY_LOCAL_MACHINE: "
          f"missing {sorted(msi_user_rows - msi_machine_rows)}, extra {sorted(msi_machine_rows - msi_user_rows)}")
    check(products(prefix, registry4) == [version], f"Apps & Features lists Gridmate {version}")
    run_host(prefix, machine_folder, args.work)
    print(f"== machine-wide: msiexec /x Gridmate-{version}.msi ALLUSERS=1 /qn", flush=True)
    check(prefix.msiexec("/x", msi[version], "ALLUSERS=1", "/qn") == 0, "the machine-wide uninstall succeeds")
    same(registry3, prefix.registry(), "registry after the machine-wide uninstall")
    files5 = prefix.files()
    check(files0 == files5, f"files after the machine-wide uninstall: left behind {sorted(files5 - files0)[:20]}, "
                            f"removed {sorted(files0 - files5)[:20]}")

    # What DllInstall "user" writes is what the package writes.
    print("== regsvr32 /n /i:user Gridmate.dll (the registration the package must match)", flush=True)
    before = prefix.registry()
    stage_folder = prefix.windows_path(stage)
    check(prefix.wine("regsvr32", "/s", "/n", "/i:user", stage_folder + "\\Gridmate.dll").returncode == 0,
          "DllInstall user succeeds")
    after = prefix.registry()
    prefix.wine("regsvr32", "/s", "/u", "/n", "/i:user", stage_folder + "\\Gridmate.dll")
    reference = addin_rows(before, after, "HKEY_CURRENT_USER\\", stage_folder, keys)
    check(reference == msi_user_rows,
          "the package writes what DllInstall \"user\" writes: "
          f"missing {sorted(reference - msi_user_rows)}, extra {sorted(msi_user_rows - reference)}")
    harvested = [row for row in registry_export.added_rows(before, after, "HKEY_CURRENT_USER\\")
                 if row[0].lower().startswith(ADDIN_AREAS)
                 and not row[0].lower().startswith(NOT_ADDIN_AREAS)]
    harvested = [(k, n, t, tokens(d, stage_folder, keys)) for k, n, t, d in harvested]
    if args.update_registration:
        write_registration(harvested)
        print(f"wrote {REGISTRATION}")
    else:
        current = {(k.lower(), n.lower(), t, d) for k, n, t, d in read_registration()}
        wanted = {(k.lower(), n.lower(), t, d) for k, n, t, d in harvested}
        check(current == wanted,
              f"{REGISTRATION.relative_to(ROOT)} is what DllInstall \"user\" writes (run "
              f"tests/install/msi_test.py install ... --update-registration): "
              f"missing {sorted(wanted - current)}, extra {sorted(current - wanted)}")


def write_registration(rows):
    header = [
        "# The add-in's registry entries, installed by the MSI below HKMU (HKEY_CURRENT_USER per user,",
        "# HKEY_LOCAL_MACHINE with ALLUSERS=1). Made from what DllInstall \"user\" writes below",
        "# HKEY_CURRENT_USER, by tests/install/msi_test.py install --update-registration; the same test",
        "# fails when this file and the DLL's registration part. [INSTALLDIR] is the installation",
        "# folder and [#Gridmate.dll] the path of that file. Name @ is a key's default value; + is a",
        "# key without values.",
        "# key\tname\ttype\tdata",
    ]
    body = ["\t".join(row) for row in rows]
    REGISTRATION.write_text("\n".join(header + body) + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=("tables", "install"))
    parser.add_argument("--bin", required=True, type=pathlib.Path, help="the Windows build's bin folder")
    parser.add_argument("--third-party", required=True, type=pathlib.Path, help="scripts/third-party's prefix")
    parser.add_argument("--version", required=True, help="the product version (the package's N)")
    parser.add_argument("--work", required=True, type=pathlib.Path, help="a folder for packages and prefixes")
    parser.add_argument("--update-registration", action="store_true")
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    args.work = args.work.resolve()
    args.bin = args.bin.resolve()

    if args.what == "install" and not os.environ.get("DISPLAY"):
        # The simulated Excel opens windows: run on a virtual display of our own. A random first
        # display number keeps parallel runs from racing for the same one.
        command = ["xvfb-run", "-a", "-n", str(100 + random.randrange(4000)), "-s",
                   "-screen 0 1280x1024x24", sys.executable, *sys.argv]
        return subprocess.run(command).returncode

    (test_tables if args.what == "tables" else test_install)(args)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
