#!/usr/bin/python3
"""Independent DBF reader and writer for the end-to-end tests (Debian's python3-dbf writes,
python3-dbfread reads); none of our code is used here.

  dbf_tool.py make FOLDER    writes a data folder: item tables with memos, deleted records and
                             code page 850 texts, and product tables in sub-folders
  dbf_tool.py dump FILE      prints the structure and every record, in record order
  dbf_tool.py dump-by-mark FILE
                             the same, the texts decoded as the table's code-page mark (header
                             byte 29) says, as readers without a configured encoding do
"""
import datetime
import json
import os
import struct
import sys

ITEM_FIELDS = 'REGISTRO C(8); ITEM C(3); PRODUTO C(14); DESCRICAO C(30); QTDE N(14,5); VALOR N(12,2); DATA D; ATIVO L; OBS M'
PRODUCT_FIELDS = 'CODIGO C(14); NOME C(30); PRECO N(12,2)'


def make_table(path, spec, rows, deleted_every=0):
    import dbf
    table = dbf.Table(path, spec, dbf_type='db3', codepage='cp850')
    table.open(dbf.READ_WRITE)
    for i, row in enumerate(rows, 1):
        table.append(row)
        if deleted_every and i % deleted_every == 0:
            dbf.delete(table[-1])
    table.close()


def item_rows(count, prefix):
    words = ['Ação', 'Pedido de São Paulo', 'Peça açúcar', 'Importação']
    for i in range(1, count + 1):
        memo = 'Observação %d\r\nentregue em mãos' % i if i % 4 == 0 else ''
        yield ('%08d' % (1000 + i), '%3d' % (i % 9 + 1), '%s-%d' % (prefix, i), words[i % 4],
               i * 1.5, i * 10.25, datetime.date(2016, 11, 1 + i % 28) if i % 6 else None, i % 2 == 0, memo)


def product_rows(count, prefix):
    for i in range(1, count + 1):
        yield ('%s%05d' % (prefix, i), 'Produto número %d' % i, i * 3.5)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    make_table(os.path.join(folder, 'RIITEM.DBF'), ITEM_FIELDS, item_rows(60, 'RI'), deleted_every=7)
    make_table(os.path.join(folder, 'RINFES.DBF'), ITEM_FIELDS, item_rows(25, 'NF'), deleted_every=5)
    make_table(os.path.join(folder, 'CEITEM.DBF'), ITEM_FIELDS, item_rows(10, 'CE'), deleted_every=3)
    for sub in ['', 'LOJA1', os.path.join('LOJA1', 'ANTIGA'), 'LOJA2', '.oculta']:
        path = os.path.join(folder, sub)
        os.makedirs(path, exist_ok=True)
        make_table(os.path.join(path, 'RIPROD.DBF'), PRODUCT_FIELDS, product_rows(8, 'P'), deleted_every=4)


def deleted_flags(path):
    with open(path, 'rb') as f:
        data = f.read()
    count, header_len, record_len = struct.unpack('<IHH', data[4:12])
    return [data[header_len + i * record_len:header_len + i * record_len + 1] == b'*' for i in range(count)]


def value_text(v):
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v if isinstance(v, (str, bool)) or v is None else repr(v)


def dump(path, encoding='cp850'):
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='strict')
    print(json.dumps([[f.name, f.type, f.length, f.decimal_count] for f in table.fields], ensure_ascii=False))
    memos = {f.name for f in table.fields if f.type == 'M'}
    live, dead = iter(table.records), iter(table.deleted)
    for flag in deleted_flags(path):
        record = next(dead) if flag else next(live)
        # An empty memo is stored either as a block holding nothing (python3-dbf) or as a blank
        # field (our tables, and the system's programs): both are the same empty text.
        values = {k: ('' if k in memos and v is None else value_text(v)) for k, v in record.items()}
        print(json.dumps({'deleted': flag, 'values': values}, ensure_ascii=False))


def dump_by_mark(path):
    dump(path, encoding=None)


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('make', 'dump', 'dump-by-mark'):
        sys.exit(__doc__)
    {'make': make, 'dump': dump, 'dump-by-mark': dump_by_mark}[sys.argv[1]](sys.argv[2])
