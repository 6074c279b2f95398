#!/usr/bin/env python3
"""Consistency checks of the reference data in kvarndata.sql.

Run it after editing the SQL:  python3 refdata/check_kvarndata.py [file.sql]

It loads the SQL into an in-memory SQLite database and checks what the
program relies on but SQLite cannot enforce here: the header row, the fixed
ids, that every id a row refers to exists, that no two curve rows that
could match the same building share a limit (the calculation takes the row
with the smallest limit, so a shared limit would make its choice arbitrary),
and that each help topic of a family or a measure is its own: never a help
context of the windows (help_contexts.tsv beside this script), never the
topic of another family or measure unless one measure only duplicates the
other.
Exit status 0 when every check passes, 1 otherwise.
"""

import itertools
import pathlib
import sqlite3
import sys

CURVE_TABLES = ("MesureCourbe", "MesureCourbePuissance", "MesureCourbePuissanceGDP")
ALL_CURVE_TABLES = CURVE_TABLES + ("MesureCourbeAppuiFixe",)
SELECTION = ("NatureID", "MarcheID", "TarifID", "SourceEnergieID")

# Valid values of each selection column of a curve row (0 or NULL: any).
# Tariffs are summary codes; 14 is looked up as 13, so no row names 14.
SELECTION_DOMAIN = {
    "NatureID": {1, 2},
    "MarcheID": {1, 2, 3, 4},
    "TarifID": {1, 2, 11, 12, 13},
    "SourceEnergieID": {1, 2, 3},
}

# Input-type codes each input of the catalogue may carry.
INPUT_CODES = {
    "X": set(range(0, 37)) | {100},
    "Y": set(range(0, 4)),
    "Z": set(range(0, 14)),
    "S": set(range(0, 4)),
    "K": set(range(0, 9)),
    "N": set(range(0, 2)),
    "P": set(range(0, 4)),
}
# Codes entered through a choice list (every other active code is a number
# or, for X 100, nothing).
CHOICE_CODES = {
    "X": {9, 14, 16, 23, 24, 25, 26, 33},
    "Y": {2, 3},
    "Z": set(range(1, 14)) - {6},
    "S": {1, 2, 3},
    "K": set(range(1, 9)),
    "N": {1},
    "P": {1, 2, 3},
}

HELP_CONTEXTS = pathlib.Path(__file__).with_name("help_contexts.tsv")


def window_help_contexts(path=HELP_CONTEXTS):
    """The help contexts of the main window and the wizard: the first column
    of each line that is not blank or a comment."""
    contexts = set()
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            contexts.add(int(line.split("\t", 1)[0]))
    return contexts


# Catalogue ids that the program names.
NAMED_MEASURES = {25, 29, 30, 34, 263, 268, 309, 310, 311, 312, 314, 315}


class Checker:
    def __init__(self, db):
        self.db = db
        self.failures = []

    def fail(self, text):
        self.failures.append(text)

    def rows(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def ids(self, table, column):
        return {r[0] for r in self.rows(f"SELECT {column} FROM {table}")}

    def check_header(self):
        rows = self.rows("SELECT KV_PROG, KV_Version FROM tblVelorMaudin")
        if not rows or (rows[0][0] or "").upper() != "KV-ARN" or rows[0][1] != "5.1":
            self.fail(f"header row: {rows[:1]}")

    def check_fixed_ids(self):
        for table, column, wanted in (
            ("tblRoleResponsable", "id_RoleResponsable", {1, 2}),
            ("tblOptionParticipation", "id_OptionParticipation", {1, 2, 3}),
            ("tblIdentificationParticipant", "id_IdentificationParticipant", {1, 2, 3}),
        ):
            missing = wanted - self.ids(table, column)
            if missing:
                self.fail(f"{table}: missing ids {sorted(missing)}")
        roles = dict(self.rows("SELECT id_RoleResponsable, RoleResponsable_EstInterne FROM tblRoleResponsable"))
        if roles.get(1) != 1 or roles.get(2) != 0:
            self.fail("role 1 must be internal and role 2 external")
        names = [r[0].casefold() for r in self.rows("SELECT FournisseurElectricite_Nom FROM tblFournisseurElectricite")]
        if len(names) != len(set(names)):
            self.fail("supplier names must differ without regard to case (found by name)")
        if not self.rows("SELECT 1 FROM tblFournisseurElectricite WHERE FournisseurElectricite_EstKV = 1"):
            self.fail("no supplier is the maker (EstKV)")

    def check_families(self):
        families = dict(self.rows("SELECT id_FamilleMesure, FamilleMesure_FamilleMesureParentID FROM tblFamilleMesure"))
        for fid, parent in families.items():
            seen = {fid}
            while parent is not None and parent > 0:
                if parent not in families:
                    self.fail(f"family {fid}: parent {parent} does not exist")
                    break
                if parent in seen:
                    self.fail(f"family {fid}: cycle through {parent}")
                    break
                seen.add(parent)
                parent = families[parent]

    def loaded_measures(self):
        return self.rows("SELECT * FROM tblMesure WHERE Mesure_FamilleMesureID > 0")

    def check_measures(self):
        families = self.ids("tblFamilleMesure", "id_FamilleMesure")
        lists = self.ids("tblListeChoix", "id_ListeChoix")
        self.db.row_factory = sqlite3.Row
        try:
            loaded = self.loaded_measures()
        finally:
            self.db.row_factory = None
        loaded_ids = {m["id_Mesure"] for m in loaded}
        for m in loaded:
            mid = m["id_Mesure"]
            if m["Mesure_FamilleMesureID"] not in families:
                self.fail(f"measure {mid}: family {m['Mesure_FamilleMesureID']} does not exist")
            calc = m["Mesure_CalculMesureID"] or 0
            if calc > 0 and calc not in loaded_ids:
                self.fail(f"measure {mid}: duplicates {calc}, which is not in the catalogue")
            for letter, codes in INPUT_CODES.items():
                if not m[f"Mesure_{letter}Actif"]:
                    continue
                code = m[f"Mesure_{letter}TypeSaisiCODE"]
                list_id = m[f"Mesure_{letter}ListeChoixID"]
                if code not in codes:
                    self.fail(f"measure {mid}: {letter} code {code} is not an input type of {letter}")
                elif code in CHOICE_CODES[letter]:
                    if list_id not in lists:
                        self.fail(f"measure {mid}: {letter}{code} needs an existing choice list, has {list_id}")
                elif list_id:
                    self.fail(f"measure {mid}: {letter}{code} is not a choice but names list {list_id}")
                elif not (letter == "X" and code == 100) and m[f"Mesure_{letter}ValeurMax"] <= m[f"Mesure_{letter}ValeurMin"]:
                    self.fail(f"measure {mid}: {letter}{code} bounds are empty")
        missing = NAMED_MEASURES - loaded_ids
        if missing:
            self.fail(f"named catalogue ids missing: {sorted(missing)}")

    def check_references(self):
        loaded = {r[0] for r in self.rows("SELECT id_Mesure FROM tblMesure WHERE Mesure_FamilleMesureID > 0")}
        every = self.ids("tblMesure", "id_Mesure")
        conditions = self.ids("tblCondition", "id_Condition")
        lists = self.ids("tblListeChoix", "id_ListeChoix")
        for table, mcol, ccol in (
            ("tblConditionRequise", "ConditionRequise_MesureID", "ConditionRequise_ConditionID"),
            ("tblConditionActivee", "ConditionActivee_MesureID", "ConditionActivee_ConditionID"),
        ):
            for mid, cid in self.rows(f"SELECT {mcol}, {ccol} FROM {table}"):
                if mid not in loaded:
                    self.fail(f"{table}: measure {mid} is not in the catalogue")
                if cid not in conditions:
                    self.fail(f"{table}: condition {cid} of measure {mid} does not exist")
        for fid, mid in self.rows("SELECT FiltreMesure_FiltreID, FiltreMesure_MesureID FROM tblFiltreMesure"):
            if fid not in (1, 2, 3):
                self.fail(f"tblFiltreMesure: filter {fid} is not one the wizard offers")
            if mid not in loaded:
                self.fail(f"tblFiltreMesure: measure {mid} of filter {fid} is not in the catalogue")
        for vid, lid in self.rows("SELECT id_ListeChoixValeur, ListeChoixValeur_ListeChoixID FROM tblListeChoixValeur"):
            if lid not in lists:
                self.fail(f"choice value {vid}: list {lid} does not exist")
        for table in ALL_CURVE_TABLES:
            for cid, mid in self.rows(f"SELECT id_{table}, {table}_MesureID FROM tbl{table}"):
                if mid not in every:
                    self.fail(f"tbl{table} row {cid}: measure {mid} does not exist")
        for (mid,) in self.rows("SELECT MesuresTemplates_MesureID FROM tblMesuresTemplates"):
            if mid not in loaded:
                self.fail(f"tblMesuresTemplates: measure {mid} is not in the catalogue")

    def check_help_topics(self):
        # F1 in a field opens its context's page: a topic equal to a context
        # would send a measure's help there, or a field's help to a measure.
        contexts = window_help_contexts()
        owners = {}
        for fid, topic in self.rows("SELECT id_FamilleMesure, FamilleMesure_NoHelpTopic FROM tblFamilleMesure"):
            owners.setdefault(topic, []).append(("family", fid, 0))
        for mid, topic, calc in self.rows(
                "SELECT id_Mesure, Mesure_NoHelpTopic, Mesure_CalculMesureID FROM tblMesure WHERE Mesure_FamilleMesureID > 0"):
            owners.setdefault(topic, []).append(("measure", mid, calc or 0))
        for topic, items in sorted(owners.items()):
            if not topic or topic <= 0:
                continue
            names = ", ".join(f"{kind} {ident}" for kind, ident, _ in items)
            if topic in contexts:
                self.fail(f"help topic {topic} of {names} is a help context of the windows")
            # One meaning per topic: a measure that only duplicates another
            # (its calculation measure) shares that one's page.
            meanings = {(kind, calc if kind == "measure" and calc > 0 else ident) for kind, ident, calc in items}
            if len(meanings) > 1:
                self.fail(f"help topic {topic} serves {names}")

    def check_curves(self):
        for table in ALL_CURVE_TABLES:
            for row in self.rows(f"SELECT id_{table}, " + ", ".join(f"{table}_{c}" for c in SELECTION) + f" FROM tbl{table}"):
                for column, value in zip(SELECTION, row[1:]):
                    if value not in (None, 0) and value not in SELECTION_DOMAIN[column]:
                        self.fail(f"tbl{table} row {row[0]}: {column} {value} matches no building")
        for table in CURVE_TABLES:
            cols = ", ".join(f"{table}_{c}" for c in ("MesureID",) + SELECTION + ("ValeurLimite",))
            by_measure = {}
            for row in self.rows(f"SELECT id_{table}, {cols} FROM tbl{table}"):
                by_measure.setdefault(row[1], []).append(row)
            for rows in by_measure.values():
                for a, b in itertools.combinations(rows, 2):
                    overlap = all(x in (None, 0) or y in (None, 0) or x == y for x, y in zip(a[2:6], b[2:6]))
                    if overlap and a[6] == b[6]:
                        self.fail(f"tbl{table} rows {a[0]} and {b[0]}: same limit {a[6]} for buildings they both match")

    def check_indexes(self):
        for table in CURVE_TABLES:
            found = False
            for (index,) in self.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?", f"tbl{table}"):
                cols = [r[2] for r in self.rows(f"PRAGMA index_info('{index}')")]
                found |= cols == [f"{table}_MesureID", f"{table}_ValeurLimite"]
            if not found:
                self.fail(f"tbl{table}: no index on (MesureID, ValeurLimite)")

    def run(self):
        for check in (self.check_header, self.check_fixed_ids, self.check_families, self.check_measures,
                      self.check_references, self.check_help_topics, self.check_curves, self.check_indexes):
            check()
        return self.failures


def main():
    path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).with_name("kvarndata.sql")
    db = sqlite3.connect(":memory:")
    db.executescript(path.read_text(encoding="utf-8"))
    failures = Checker(db).run()
    for text in failures:
        print("FAIL:", text)
    tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
    for table in tables:
        print(f"{table}: {db.execute(f'SELECT COUNT(*) FROM {table}').fetchone()[0]}")
    print("OK" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
