#!/usr/bin/python3
"""Independent readers and writers of the printer tables for the printing tests (Debian's
python3-dbf writes, python3-dbfread reads); none of our code is used here.

  printer_tables.py fields FILE        one line per field: NAME TYPE LENGTH DECIMALS
  printer_tables.py records FILE       one JSON line per record: the live ones, then the deleted ones
  printer_tables.py make-printers FILE JSON
                                       writes a printer table of the first version (device
                                       C 30, no lines, remote name or port fields) with the
                                       records of JSON: a list of [name, device, comp_on, deleted]
  printer_tables.py make-stations FILE JSON
                                       writes TERMIMP.DBF with the [station, printer] rows of JSON
"""
import json
import sys


def fields(path):
    import dbfread
    table = dbfread.DBF(path, load=False)
    for f in table.fields:
        print(f.name, f.type, f.length, f.decimal_count)


def records(path):
    import dbfread
    table = dbfread.DBF(path, encoding='cp850', ignore_missing_memofile=True, load=True)
    for r in table.records:
        print(json.dumps({'deleted': False, **{k: (v if not isinstance(v, str) else v.rstrip()) for k, v in r.items()}},
                         sort_keys=False))
    for r in table.deleted:
        print(json.dumps({'deleted': True, **{k: (v if not isinstance(v, str) else v.rstrip()) for k, v in r.items()}},
                         sort_keys=False))


SEQUENCES = ['CI_COMP_ON', 'CI_COMP_OF', 'CI_OIT_POL', 'CI_SEX_POL', 'CI_EXP_ON', 'CI_EXP_OFF', 'CI_ENF_ON',
             'CI_ENF_OFF', 'CI_SUB_ON', 'CI_SUB_OFF', 'CI_ITA_ON', 'CI_ITA_OFF']


def make_printers(path, rows):
    import dbf
    spec = 'CI_IMPRES C(10); CI_DISPOS C(30); ' + '; '.join('%s C(60)' % s for s in SEQUENCES)
    table = dbf.Table(path, spec, dbf_type='db3', codepage='cp850')
    table.open(dbf.READ_WRITE)
    for name, device, comp_on, deleted in rows:
        values = {'ci_impres': name, 'ci_dispos': device, 'ci_comp_on': comp_on}
        table.append(values)
        if deleted:
            dbf.delete(table[-1])
    table.close()


def make_stations(path, rows):
    import dbf
    table = dbf.Table(path, 'ESTACAO C(15); IMP N(3,0)', dbf_type='db3', codepage='cp850')
    table.open(dbf.READ_WRITE)
    for station, printer in rows:
        table.append((station, printer))
    table.close()


if __name__ == '__main__':
    command, path = sys.argv[1], sys.argv[2]
    if command == 'fields':
        fields(path)
    elif command == 'records':
        records(path)
    elif command == 'make-printers':
        make_printers(path, json.loads(sys.argv[3]))
    elif command == 'make-stations':
        make_stations(path, json.loads(sys.argv[3]))
    else:
        sys.exit('unknown command ' + command)
