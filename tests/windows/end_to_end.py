#!/usr/bin/python3
"""The Windows programs end to end under Wine (run by scripts/test-windows, which makes the Wine
prefix). The data folder is written by python3-dbf and read back by python3-dbfread
(tests/tools/dbf_tool.py); the locks are looked at from Linux with fcntl, since Wine keeps a
Windows byte-range lock as a lock of the file on the host; the ZIP archives rodar.exe writes
are read by Python's zipfile and by Linux's unzip and zipinfo. The console part runs
ampliar.exe in Wine's console inside a tmux terminal, so the console backend (cells written
with WriteConsoleOutput, keys read with ReadConsoleInput, code page 850) is driven and looked at
through a real terminal.

  end_to_end.py SOURCE_DIR BUILD_WIN_DIR [PART...]   (parts: conversion sharing record_locks
                                                       archives imports rates console)

Prints one line per check and ends with the count of passed and failed checks; the exit code is
1 when any failed.
"""
import fcntl
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
import zlib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WINE = '/usr/lib/wine/wine64'
TOOL = [sys.executable, os.path.join(SOURCE, 'tests', 'tools', 'dbf_tool.py')]
ITEMS = ['RIITEM.DBF', 'RINFES.DBF', 'CEITEM.DBF']
PRODUCTS = ['LOJA1/ANTIGA/RIPROD.DBF', 'LOJA1/RIPROD.DBF', 'LOJA2/RIPROD.DBF', 'RIPROD.DBF']
LOCK_BASE = 1000000000

passed, failed = 0, 0


def check(what, ok, detail=''):
    global passed, failed
    if ok:
        passed += 1
        print('ok      %s' % what)
    else:
        failed += 1
        print('FAILED  %s\n%s' % (what, detail))


def dump(path):
    return subprocess.run(TOOL + ['dump', path], capture_output=True, text=True, check=True).stdout.splitlines()


def widened(structure, field):
    return structure.replace('["%s", "C", 14, 0]' % field, '["%s", "C", 20, 0]' % field)


def run(program, args, folder, keys=b'', timeout=120):
    return subprocess.run([WINE, os.path.join(BUILD, program)] + args, cwd=folder, input=keys,
                          capture_output=True, timeout=timeout)


def start(program, args, folder):
    """A program left running with its standard input open: it ends when given a key. Its
    output lines are collected by a thread into proc.lines."""
    proc = subprocess.Popen([WINE, os.path.join(BUILD, program)] + args, cwd=folder, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    proc.lines = []
    proc.raw = b''

    # The last line may stay open (a console line is ended by the next one), so what came so
    # far is split whole each time.
    def collect():
        while True:
            chunk = os.read(proc.stdout.fileno(), 4096)
            if not chunk:
                return
            proc.raw += chunk
            proc.lines = [l for l in lines(proc.raw) if l != '']
    proc.reader = threading.Thread(target=collect, daemon=True)
    proc.reader.start()
    return proc


def wait_for_line(proc, wanted, seconds=120):
    """Waits until the running program has printed a line equal to `wanted`; its lines so far."""
    deadline = time.time() + seconds
    while time.time() < deadline and wanted not in proc.lines and proc.poll() is None:
        time.sleep(0.5)
    return list(proc.lines)


def finish(proc, keys=b'\r', seconds=120):
    """Gives the running program its key and waits for its end; its exit code (None if it hung)."""
    try:
        proc.stdin.write(keys)
        proc.stdin.close()
    except OSError:
        pass
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def lines(output):
    text = output.decode('utf-8', 'replace').replace('\r\n', '\n')
    return text[:-1].split('\n') if text.endswith('\n') else text.split('\n')


def host_lock_owner(path, offset, length=1):
    """The pid of a process holding a lock over [offset, offset+length) of the file, asked of
    Linux with F_GETLK (nothing is taken); 0 when nobody holds one."""
    fd = os.open(path, os.O_RDWR)
    try:
        request = struct.pack('hhqqi', fcntl.F_WRLCK, 0, offset, length, 0)
        answer = fcntl.fcntl(fd, fcntl.F_GETLK, request)
        kind, _, _, _, pid = struct.unpack('hhqqi', answer)
        return 0 if kind == fcntl.F_UNLCK else pid
    finally:
        os.close(fd)


def conversion(base):
    data = os.path.join(base, 'dados')
    subprocess.run(TOOL + ['make', data], check=True)
    before = {t: dump(os.path.join(data, t)) for t in ITEMS + PRODUCTS}
    r = run('ampliar.exe', ['20'], data, b'SS')
    check('ampliar.exe 20 ends with code 0', r.returncode == 0, r.stdout.decode('utf-8', 'replace') +
          r.stderr.decode('utf-8', 'replace'))
    for t, field in [(t, 'PRODUTO') for t in ITEMS] + [(t, 'CODIGO') for t in PRODUCTS]:
        after = dump(os.path.join(data, t))
        expected = [widened(before[t][0], field)] + before[t][1:]
        check('%s widened, every record as it was' % t, after == expected and len(after) > 1,
              '\n'.join(['expected:'] + expected + ['got:'] + after))
    liitem = dump(os.path.join(data, 'LIITEM.DBF'))
    check('LIITEM.DBF created with PRODUTO C(20)', liitem == ['[["PRODUTO", "C", 20, 0]]'], '\n'.join(liitem))
    root = 'Z:' + data.replace('/', '\\')
    expected_out = ['Lendo sub-pastas de produtos... ']
    for i, p in enumerate(PRODUCTS, 1):
        expected_out += ['Processando... %d / 4 %s\\%s' % (i, root, p.replace('/', '\\')), '']
    out = lines(r.stdout)
    check('ampliar.exe prints the product tables it processes', out == expected_out,
          '\n'.join(['expected:'] + expected_out + ['got:'] + out))
    check('no swap journal left', not os.path.exists(os.path.join(data, 'TMP.SWP')))


def sharing(base):
    data = os.path.join(base, 'partilha')
    subprocess.run(TOOL + ['make', data], check=True)
    riitem = os.path.join(data, 'RIITEM.DBF')
    original = open(riitem, 'rb').read()
    rinfes = os.path.join(data, 'RINFES.DBF')
    rinfes_before = open(rinfes, 'rb').read()

    # One workstation holds RIITEM exclusively and waits for a key.
    holder = start('rodar.exe', ['-e', 'ABREARQ("RIITEM", NIL, 1)', '-e', 'QOUT("PRONTO")', '-e', 'INKEY(0)'], data)
    seen = wait_for_line(holder, 'PRONTO')
    check('the first rodar.exe opens RIITEM exclusively', seen == ['         1', 'PRONTO'], '\n'.join(seen))
    other = run('rodar.exe', ['-e', 'EMUSO("RIITEM", .F., .F.)', '-e', 'EMUSO("RINFES", .F., .F.)'], data)
    check('a second Wine process finds RIITEM in use, RINFES free',
          lines(other.stdout) == ['.T.', '.F.'], other.stdout.decode('utf-8', 'replace'))
    # Its open waits (and keeps trying) while the table is held.
    opener = start('rodar.exe', ['-e', 'QOUT("TENTANDO")', '-e', 'ABREARQ("RIITEM")', '-e', 'QOUT("ABERTO")'], data)

    # ampliar.exe started meanwhile waits for the table and leaves it untouched.
    conv = start('ampliar.exe', ['20'], data)
    conv.stdin.write(b'SS')
    conv.stdin.flush()
    wait_for_line(opener, 'TENTANDO')
    time.sleep(45)
    check('a second open waits while another process holds RIITEM', opener.poll() is None and
          'ABERTO' not in opener.lines, '\n'.join(opener.lines))
    # RINFES comes after RIITEM: both untouched shows the wait is at RIITEM.
    check('ampliar.exe waits while another process holds RIITEM', conv.poll() is None and
          open(riitem, 'rb').read() == original and open(rinfes, 'rb').read() == rinfes_before)
    check('the holder ends with code 0', finish(holder) == 0)
    code = finish(conv, b'', 240)
    check('ampliar.exe goes on once it is free and ends with code 0', code == 0, '\n'.join(conv.lines))
    opener.kill()
    opener.wait()
    after = dump(riitem)
    check('RIITEM widened after the wait', after and '["PRODUTO", "C", 20, 0]' in after[0], '\n'.join(after[:1]))


def record_locks(base):
    data = os.path.join(base, 'bloqueio')
    subprocess.run(TOOL + ['make', data], check=True)
    riitem = os.path.join(data, 'RIITEM.DBF')
    holder = start('rodar.exe', ['-e', 'ABREARQ("RIITEM")', '-e', 'DBGOTO(3)',
                                 '-e', 'RLOCK()', '-e', 'QOUT("PRONTO")', '-e', 'INKEY(0)'], data)
    seen = wait_for_line(holder, 'PRONTO')
    check('the first rodar.exe locks record 3', seen == ['         1', '.T.', 'PRONTO'], '\n'.join(seen))
    owner = host_lock_owner(riitem, LOCK_BASE + 3)
    check('the lock sits at 1000000000 + 3, seen from Linux', owner != 0)
    check('nothing is locked at 1000000000 + 2', host_lock_owner(riitem, LOCK_BASE + 2) == 0)
    other = run('rodar.exe', ['-e', 'ABREARQ("RIITEM")', '-e', 'DBGOTO(3)', '-e', 'RLOCK()',
                              '-e', 'DBGOTO(2)', '-e', 'RLOCK()', '-e', 'FLOCK()'], data)
    check('a second Wine process sees it: record 3 refused, record 2 granted, the file lock refused',
          lines(other.stdout) == ['         1', '.F.', '.T.', '.F.'],
          other.stdout.decode('utf-8', 'replace') + other.stderr.decode('utf-8', 'replace'))
    check('the holder ends with code 0', finish(holder) == 0)
    check('the lock is gone with its process', host_lock_owner(riitem, LOCK_BASE + 3) == 0)


def zip_tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def archives(base):
    """WINDOWS_ZIP's compressed folder and _COMPACTA's password-protected archive, both written
    by rodar.exe, opened with Python's zipfile and with unzip and zipinfo."""
    data = os.path.join(base, 'arquivos')
    os.makedirs(os.path.join(data, 'PASTA', 'SUB'))
    contents = {'NOTA.TXT': b'primeira nota\r\n', 'A.TXT': b'a' * 5000,
                'PASTA/B.DBF': bytes(range(256)) * 400, 'PASTA/SUB/C.TXT': b'c'}
    for name, body in contents.items():
        with open(os.path.join(data, name), 'wb') as f:
            f.write(body)
    # Modification times in even seconds, as the DOS time of an entry holds them (local time).
    when = {name: time.mktime((2024, 2, 29, 13, 14, 16 + 2 * i, 0, 0, -1)) for i, name in enumerate(sorted(contents))}
    for name, t in when.items():
        os.utime(os.path.join(data, name), (t, t))
    local = {name: time.localtime(t)[:6] for name, t in when.items()}

    r = run('rodar.exe', ['-e', 'WINDOWS_ZIP("PASTA.ZIP", "NOTA.TXT;PASTA")'], data)
    check('WINDOWS_ZIP through rodar.exe answers .T.', lines(r.stdout) == ['.T.'],
          r.stdout.decode('utf-8', 'replace') + r.stderr.decode('utf-8', 'replace'))
    folder_zip = os.path.join(data, 'PASTA.ZIP')
    with zipfile.ZipFile(folder_zip) as z:
        rows = [(i.filename, i.date_time if not i.is_dir() else None, i.flag_bits & 1,
                 None if i.is_dir() else z.read(i)) for i in z.infolist()]
        tested = z.testzip()
    expected = [('NOTA.TXT', local['NOTA.TXT'], 0, contents['NOTA.TXT']), ('PASTA/', None, 0, None),
                ('PASTA/B.DBF', local['PASTA/B.DBF'], 0, contents['PASTA/B.DBF']), ('PASTA/SUB/', None, 0, None),
                ('PASTA/SUB/C.TXT', local['PASTA/SUB/C.TXT'], 0, contents['PASTA/SUB/C.TXT'])]
    check('zipfile reads the compressed folder: names in order, times, contents', rows == expected and tested is None,
          'expected %r\ngot %r (testzip %r)' % (expected, rows, tested))
    names = zip_tool('zipinfo', '-1', folder_zip)
    check('zipinfo lists the same entries', names.stdout.splitlines() == [e[0] for e in expected], names.stdout)
    tested = zip_tool('unzip', '-t', folder_zip)
    check('unzip tests the compressed folder without errors',
          tested.returncode == 0 and 'No errors detected' in tested.stdout, tested.stdout + tested.stderr)

    password = '20261215'
    r = run('rodar.exe', ['-e', '_COMPACTA({"NOTA.TXT", "A.TXT", "PASTA\\B.DBF"}, "MAIL", ".", "%s", .T.)' % password],
            data)
    check('_COMPACTA through rodar.exe gives the archive name', lines(r.stdout) == ['.\\MAIL.zip'],
          r.stdout.decode('utf-8', 'replace') + r.stderr.decode('utf-8', 'replace'))
    mail_zip = os.path.join(data, 'MAIL.zip')
    packed = [('NOTA.TXT', 'NOTA.TXT'), ('A.TXT', 'A.TXT'), ('B.DBF', 'PASTA/B.DBF')]
    try:
        with zipfile.ZipFile(mail_zip) as z:
            rows = [(i.filename, i.date_time, i.flag_bits & 1, i.compress_type, z.read(i, pwd=password.encode()))
                    for i in z.infolist()]
            # The traditional encryption checks a password by one byte, so one wrong password in
            # 256 gets past it: the entry then fails to inflate or its CRC does not match. Any of
            # the three is a refusal; giving the contents is not.
            try:
                refused = z.read('A.TXT', pwd=b'20261214') != contents['A.TXT']
            except (RuntimeError, zipfile.BadZipFile, zlib.error):
                refused = True
    except (OSError, zipfile.BadZipFile) as e:
        rows, refused = repr(e), False
    expected = [(entry, local[source], 1, zipfile.ZIP_DEFLATED, contents[source]) for entry, source in packed]
    check('zipfile reads the mail archive with the password: deflated, encrypted, names, times, contents',
          rows == expected, 'expected %r\ngot %r' % (expected, rows))
    check('zipfile refuses the mail archive a wrong password', refused)
    good = zip_tool('unzip', '-t', '-P', password, mail_zip)
    check('unzip -P tests the mail archive without errors',
          good.returncode == 0 and 'No errors detected' in good.stdout, good.stdout + good.stderr)
    wrong = zip_tool('unzip', '-t', '-P', '20261214', mail_zip)
    # As above: past the one check byte, unzip reports the bad data or CRC instead.
    check('unzip -P with a wrong password fails', wrong.returncode != 0 and 'No errors detected' not in wrong.stdout,
          wrong.stdout + wrong.stderr)
    info = zip_tool('zipinfo', '-v', mail_zip)
    security = [l.split(':', 1)[1].strip() for l in info.stdout.splitlines() if 'file security status:' in l]
    check('zipinfo shows every entry encrypted', security == ['encrypted'] * 3, info.stdout)
    with open(os.path.join(data, 'COMPACTA.LOG'), 'rb') as f:
        log = f.read().decode('cp850').splitlines()
    tail = log[[i for i, l in enumerate(log) if 'Executado compactacao' in l][-1]:] if log else []
    check('COMPACTA.LOG names each file packed',
          tail[1:] == ['1/3 NOTA.TXT', '2/3 A.TXT', '3/3 PASTA\\B.DBF'], '\n'.join(log))
    check('nothing but the two archives and the log is added',
          sorted(os.listdir(data)) == ['A.TXT', 'COMPACTA.LOG', 'MAIL.zip', 'NOTA.TXT', 'PASTA', 'PASTA.ZIP'],
          repr(sorted(os.listdir(data))))


def new_tables(folder, before):
    return sorted(n for n in os.listdir(folder) if n.upper().endswith('.DBF') and n not in before)


WORKBOOK_WRITER = """import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
wb.add_worksheet('Outra').write('A1', 'not this sheet')
ws = wb.add_worksheet('Dados')
ws.activate()
money = wb.add_format({'num_format': '#,##0.00'})
ws.write_row(0, 0, ['Código', 'Descrição', 'Preço', 'Qtd'])
ws.write_row(1, 0, ['A1', 'Açúcar cristal'])
ws.write_number(1, 2, 1234.5, money)
ws.write_number(1, 3, 7)
ws.write_row(2, 0, ['B22', 'Pão de queijo'])
ws.write_number(2, 2, 5, money)
ws.write_number(2, 3, 12)
wb.close()
"""


def imports(base):
    """A CSV file (_CSVDBF) and a workbook written by python3-xlsxwriter (_XLSDBF) imported by
    rodar.exe, the tables read back by python3-dbfread: field names from the titles, accents in
    code page 850 in the table, every row whole."""
    data = os.path.join(base, 'importa')
    os.makedirs(data)
    # UTF-8, as a spreadsheet program writes it; the import decodes it into code page 850.
    with open(os.path.join(data, 'PRODUTOS.CSV'), 'wb') as f:
        f.write('Código;Descrição;Preço\r\nA1;Açúcar cristal;1.234,50\r\nB22;Pão de queijo;5,00\r\n'.encode('utf-8'))
    r = run('rodar.exe', ['-e', '_CSVDBF("PRODUTOS.CSV", NIL, .F., .F., NIL, 3)'], data)
    out = lines(r.stdout)
    name = out[0] if len(out) == 1 else ''
    made = new_tables(data, [])
    check('_CSVDBF through rodar.exe gives the name of the one table it made',
          r.returncode == 0 and name != '' and made == [name + '.DBF'],
          '%r %r\n%s' % (out, made, r.stderr.decode('utf-8', 'replace')))
    expected = ['[["CODIGO", "C", 3, 0], ["DESCRICAO", "C", 14, 0], ["PRECO", "C", 8, 0]]',
                '{"deleted": false, "values": {"CODIGO": "A1", "DESCRICAO": "Açúcar cristal", "PRECO": "1.234,50"}}',
                '{"deleted": false, "values": {"CODIGO": "B22", "DESCRICAO": "Pão de queijo", "PRECO": "5,00"}}']
    csv_table = os.path.join(data, made[0]) if len(made) == 1 else ''
    got = dump(csv_table) if csv_table else []
    check('python3-dbfread reads the CSV table: fields as wide as their longest value, accents kept',
          got == expected, '\n'.join(['expected:'] + expected + ['got:'] + got))
    if csv_table:
        with open(csv_table, 'rb') as f:
            raw = f.read()
        by_mark = subprocess.run(TOOL + ['dump-by-mark', csv_table], capture_output=True, text=True).stdout.splitlines()
        check('the CSV table is marked code page 850 (0x02) and dbfread reads it so by the mark',
              raw[29] == 0x02 and by_mark == expected and 'Açúcar cristal'.encode('cp850') in raw
              and 'Pão de queijo'.encode('cp850') in raw, 'mark %r\n%s' % (raw[29], '\n'.join(by_mark)))

    book = os.path.join(data, 'PLANILHA.XLSX')
    subprocess.run(['/usr/bin/python3', '-c', WORKBOOK_WRITER, book], check=True)
    before = os.listdir(data)
    r = run('rodar.exe', ['-e', '_XLSDBF("PLANILHA.XLSX", NIL, "PLAN", .F.)', '-e', 'ALIAS()'], data)
    made = new_tables(data, before)
    check('_XLSDBF through rodar.exe opens the one table it made under the alias asked for',
          r.returncode == 0 and lines(r.stdout) == ['PLAN', 'PLAN'] and len(made) == 1,
          '%r %r\n%s' % (lines(r.stdout), made, r.stderr.decode('utf-8', 'replace')))
    # The columns as wide as their longest text, ten at least; the numbers as the sheet shows
    # them (with the Brazilian separators); the active sheet only.
    expected = ['[["CODIGO", "C", 10, 0], ["DESCRICAO", "C", 14, 0], ["PRECO", "C", 10, 0], ["QTD", "C", 10, 0]]',
                '{"deleted": false, "values": {"CODIGO": "A1", "DESCRICAO": "Açúcar cristal", "PRECO": "1.234,50", '
                '"QTD": "7"}}',
                '{"deleted": false, "values": {"CODIGO": "B22", "DESCRICAO": "Pão de queijo", "PRECO": "5,00", '
                '"QTD": "12"}}']
    got = dump(os.path.join(data, made[0])) if len(made) == 1 else []
    check('python3-dbfread reads the workbook\'s table in code page 850: the titles as names, every row whole',
          got == expected, '\n'.join(['expected:'] + expected + ['got:'] + got))


RATE_PAGE = ('<html><body><table>\r\n'
             '<tr><th>Moeda</th><th>C&oacute;digo</th><th>Taxa</th></tr>\r\n'
             '<tr><td>DOLAR DOS EUA</td><td>220</td><td>5,1234</td></tr>\r\n'
             '<tr><td>EURO</td><td>978</td><td>5,9876</td></tr>\r\n'
             '<tr><td>DOLAR CANADENSE</td><td>165</td><td>3,8000</td></tr>\r\n'
             '</table></body></html>\r\n')


def rates(base):
    """taxa.exe against a rate page served by tests/tools/web_server.py (Python's http.server)
    on 127.0.0.1: the rows of a currency, only its rate with -s, nothing for one not listed,
    and the date asked for in the page's address."""
    site = os.path.join(base, 'site')
    data = os.path.join(base, 'taxas')
    os.makedirs(site)
    os.makedirs(data)
    with open(os.path.join(site, 'consulta.html'), 'w') as f:
        f.write(RATE_PAGE)
    server = subprocess.Popen(['/usr/bin/python3', os.path.join(SOURCE, 'tests', 'tools', 'web_server.py'), site],
                              stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    try:
        port = int(server.stdout.readline())
        with open(os.path.join(data, 'cookie.sys'), 'w') as f:
            f.write('URL_TAXAS=http://127.0.0.1:%d\r\n' % port)
        for args, expected in [(['DOLAR', '05/03/20'], [' DOLAR DOS EUA, 220, 5,1234', ' DOLAR CANADENSE, 165, 3,8000']),
                               (['EURO', '05/03/20', '-s'], ['5,9876']),
                               (['LIBRA', '05/03/20', '-s'], [''])]:
            r = run('taxa.exe', args, data)
            got = lines(r.stdout)
            check('taxa.exe %s ends with code 0 and writes %r' % (' '.join(args), expected),
                  r.returncode == 0 and got == expected, '%r\n%s' % (got, r.stderr.decode('utf-8', 'replace')))
        with open(os.path.join(site, 'requests.log')) as f:
            asked = f.read().splitlines()
        check('the page is asked for with the date given, once a run',
              asked == ['/Informacoes/Taxas/consulta.asp?data=05/03/2020'] * 3, repr(asked))
    finally:
        server.kill()
        server.wait()


class Terminal:
    """An 80x25 tmux terminal of its own (a private server socket) running one command."""

    def __init__(self, command, folder):
        self.socket = 'ampliar-wine-%d' % os.getpid()
        env = ['-e', 'WINEPREFIX=' + os.environ['WINEPREFIX'], '-e', 'WINEDEBUG=-all']
        self.tmux('new-session', '-d', '-x', '80', '-y', '25', '-c', folder, *env, command)

    def tmux(self, *args):
        return subprocess.run(['tmux', '-L', self.socket] + list(args), capture_output=True, text=True,
                              check=True).stdout

    def rows(self, colours=False):
        """The 25 rows of the screen, with the colour changes written in (-e) when asked."""
        shown = subprocess.run(['tmux', '-L', self.socket, 'capture-pane', '-p'] + (['-e'] if colours else []),
                               capture_output=True, text=True)
        rows = shown.stdout.split('\n')[:25]  # nothing once the program and its terminal have ended
        return rows + [''] * (25 - len(rows))

    def wait_for(self, test, seconds=60):
        end = time.time() + seconds
        while time.time() < end:
            if test(self.rows()):
                return True
            time.sleep(0.2)
        return False

    def keys(self, *names):
        self.tmux('send-keys', *names)

    def close(self):
        subprocess.run(['tmux', '-L', self.socket, 'kill-server'], capture_output=True)


def console(base):
    data = os.path.join(base, 'console')
    subprocess.run(TOOL + ['make', data], check=True)
    before = dump(os.path.join(data, 'RIITEM.DBF'))
    rc = os.path.join(base, 'console.rc')
    term = Terminal('%s %s 20; echo $? > %s' % (WINE, os.path.join(BUILD, 'ampliar.exe'), rc), data)
    try:
        def question(table):
            return ['                    ┌─────────────────────────────────────┐',
                    '                    │ Deseja verificar/alterar o %s ? │' % table,
                    '                    │                                     │',
                    '                    │             Sim     Não             │',
                    '                    └─────────────────────────────────────┘']
        shown = term.wait_for(lambda rows: rows[10:15] == question('RIITEM'))
        check('the console shows the question box, accents in code page 850 turned into the terminal\'s',
              shown, '\n'.join(term.rows()))
        # The chosen button is drawn in its own colours: blue on the red of the box.
        buttons = term.rows(colours=True)[13]
        check('"Sim" is the chosen button at first',
              '\x1b[44m Sim \x1b[41m    Não ' in buttons, repr(buttons))
        term.keys('Right')
        moved = term.wait_for(lambda rows: '\x1b[44m Não \x1b[41m' in term.rows(colours=True)[13], 10)
        check('the right arrow key, read from the console input, moves the choice to "Não"', moved,
              repr(term.rows(colours=True)[13]))
        term.keys('Left', 'Enter')
        check('Enter answers "Sim" and the next question comes',
              term.wait_for(lambda rows: rows[10:15] == question('RINFES')), '\n'.join(term.rows()))
        term.keys('s')
        end = time.time() + 120
        while not os.path.exists(rc) and time.time() < end:
            time.sleep(0.2)
        code = open(rc).read().strip() if os.path.exists(rc) else 'none'
        check('ampliar.exe in the console ends with code 0', code == '0', code + '\n' + '\n'.join(term.rows()))
        after = dump(os.path.join(data, 'RIITEM.DBF'))
        check('RIITEM widened through the console run', after == [widened(before[0], 'PRODUTO')] + before[1:],
              '\n'.join(after[:3]))
    finally:
        term.close()


def main():
    base = tempfile.mkdtemp(prefix='ampliar-win-')
    try:
        parts = [conversion, sharing, record_locks, archives, imports, rates, console]
        if len(sys.argv) > 3:  # some parts only, by name
            parts = [p for p in parts if p.__name__ in sys.argv[3:]]
        for part in parts:
            try:
                part(base)
            except Exception as e:  # a part that breaks is a failed check, the others still run
                check('%s ran through' % part.__name__, False, repr(e))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
