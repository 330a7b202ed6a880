#!/usr/bin/env python3
"""The service and the plain C interface against the command line, with real clients on loopback.

Every example request and every sample return goes through the command line, a C program on the
C interface, Python's ctypes on the same library and the service (Python's requests; curl for one
case): the files and rows must be the same bytes, and the statuses must match. Then the service's
error statuses, authentication, imports at once with save=true, SIGTERM during a long import,
timeouts, the body limit, the metrics and the OpenAPI description.

Paths come from the environment: COBRANCA_CLI, COBRANCA_SERVE, COBRANCA_C_LIB, COBRANCA_CAPI_CASES,
COBRANCA_SOURCE_DIR; COBRANCA_TEST_POSTGRES (a server URI) adds the PostgreSQL cases;
COBRANCA_PRELOAD is preloaded into the ctypes process (the sanitizer runtime of an instrumented
build).
"""
import concurrent.futures
import ctypes
import glob
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import requests

CLI = os.environ.get("COBRANCA_CLI", "")
SERVE = os.environ.get("COBRANCA_SERVE", "")
C_LIB = os.environ.get("COBRANCA_C_LIB", "")
CAPI_CASES = os.environ.get("COBRANCA_CAPI_CASES", "")
SOURCE = os.environ.get("COBRANCA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
POSTGRES = os.environ.get("COBRANCA_TEST_POSTGRES", "")
os.environ.setdefault("COBRANCA_ROLE_PASSWORD", "test-role-password")

# The sample returns with the return screen's bank, account and layout index the demo uses.
RETURNS = (
    [("bradesco", "CB150127.RET", {"bank": 237, "account": 10})]
    + [(l, l + ".ret", {}) for l in
       ("brasil", "caixa", "caixav2", "santander", "banespa", "unibanco", "hsbc", "citibank", "itau_jan00")]
    + [(l, l + ".ret", {"bank": 237}) for l in
       ("athena", "qi_quata", "uy3", "finaxis", "sifra_opiniao", "vale_cred", "sulinvest", "RedFactoring",
        "factoring_na")]
    + [("sicredi", "S1234515.CRT", {"bank": 748}), ("sicoob", "SICOOB400.RET", {"bank": 756}),
       ("sicoob", "SICOOB240.RET", {"bank": 756, "layout_index": 0}),
       ("cnab240", "CNAB240.RET", {"bank": 1, "layout_index": 0}),
       ("correspondente_autbank", "CORRESP.RET", {"bank": 246}), ("safra", "SAFRA.RET", {"bank": 422}),
       ("safrav1", "SAFRA.RET", {"bank": 422}), ("daycoval", "DAYCOVAL.RET", {"bank": 707}),
       ("daycoval_102018", "DAYCOVAL102018.RET", {"bank": 707})]
    + [(l, f, {"bank": b}) for l, f, b in
       (("fibra", "FIBRA.RET", 224), ("fibrav3", "FIBRAV3.RET", 224), ("fibrav4", "FIBRAV3.RET", 224),
        ("sofisa", "SOFISA.RET", 637), ("sofisa_v2", "SOFISA.RET", 637),
        ("industrial_brasil", "INDUSTRIAL.RET", 604), ("rendimento", "RENDIMENTO.RET", 633),
        ("bic", "BIC.RET", 320), ("bocombbm", "BOCOMBBM.RET", 107), ("banconordeste", "NORDESTE.RET", 4),
        ("cruzeirodosul", "CRUZEIRO.RET", 229), ("votorantim", "VOTORANTIM.RET", 655),
        ("ubspactual", "UBSPACTUAL.RET", 208), ("rural", "RURAL.RET", 453), ("banestes", "BANESTES.RET", 21),
        ("paulista", "PAULISTA.RET", 611), ("trend_bank", "TRENDBANK.RET", 237), ("kobold", "KOBOLD.RET", 341),
        ("creditpartners", "CREDITPARTNERS.RET", 237), ("voiter", "VOITER.RET", 653),
        ("prosper", "PROSPER.RET", 638), ("indusval", "INDUSVAL.RET", 653), ("fidcs_exodus", "EXODUS.RET", 1),
        ("pine", "PINE.RET", 643), ("abc_brasil", "ABCBRASIL.RET", 246))]
)

# Command-line exit status and C result code of each HTTP status.
HTTP_OF_C = {0: 200, 1: 500, 2: 400, 3: 422, 4: 409, 5: 404}
CLI_OF_C = {0: 0, 1: 1, 2: 2, 3: 3, 4: 3, 5: 2}


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def remittance_layouts():
    out = run([CLI, "layouts"], check=True).stdout.decode()
    return [line.split()[0] for line in out.splitlines()[1:] if line.split()[1] == "yes"]


def example_requests():
    """(layout, request file) for every example request: the layout whose name is the longest
    prefix of the file's."""
    layouts = remittance_layouts()
    cases = []
    for path in sorted(glob.glob(os.path.join(SOURCE, "examples", "remessa", "*.json"))):
        with open(path, "rb") as f:
            if "datasets" not in json.load(f):
                continue  # data for the database, not a request
        stem = os.path.basename(path)[:-5]
        fits = [l for l in layouts if stem == l or stem.startswith(l + "_") or stem.startswith(l + "-")]
        if fits:
            cases.append((max(fits, key=len), path))
    return cases


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """cobranca serve on a free loopback port, started through the command line."""

    def __init__(self, db, *args, env=None):
        self.port = free_port()
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([CLI, "serve", "--listen", "127.0.0.1:%d" % self.port, "--db", db, *args],
                                     stdout=subprocess.DEVNULL, stderr=self.log, env=env)
        self.url = "http://127.0.0.1:%d" % self.port
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError("the service stopped at start:\n" + self.text())
            try:
                requests.get(self.url + "/healthz", timeout=1)
                return
            except requests.ConnectionError:
                time.sleep(0.1)
        raise AssertionError("the service did not start:\n" + self.text())

    def text(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        return self.proc.wait(timeout=60)


def copy_database(db, folder):
    """A copy of an embedded database (its file and its schemas' files) in folder: each way runs
    the cases on the database the command line started from, sequences included."""
    os.makedirs(folder, exist_ok=True)
    for f in glob.glob(db + "*"):
        shutil.copy(f, os.path.join(folder, os.path.basename(f)))
    return os.path.join(folder, os.path.basename(db))


def new_database(folder, name="erp.db"):
    path = os.path.join(folder, name)
    run([CLI, "db", "init", path, "--demo"], check=True)
    return path


class SameAsCommandLine(unittest.TestCase):
    """Every example request and sample return: the same bytes and statuses by every way in."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        cls.db = new_database(cls.dir)
        cls.pristine = copy_database(cls.db, os.path.join(cls.dir, "pristine"))
        cls.cases = []  # (kind, layout, input, options, reference file, status)
        for layout, request in example_requests():
            out = os.path.join(cls.dir, "cli-%s-%s.REM" % (layout, os.path.basename(request)))
            r = run([CLI, "--db", cls.db, "remessa", layout, request, "-o", out])
            cls.cases.append(("remessa", layout, request, {}, out, r.returncode))
        for layout, name, options in RETURNS:
            out = os.path.join(cls.dir, "cli-%s-%s.json" % (layout, name))
            args = [CLI, "--db", cls.db, "retorno", layout, os.path.join(SOURCE, "examples", "retorno", name), "-o", out]
            for k, v in options.items():
                args += ["--" + k.replace("_", "-"), str(v)]
            r = run(args)
            cls.cases.append(("retorno", layout, os.path.join(SOURCE, "examples", "retorno", name), options, out,
                              r.returncode))
        assert len([c for c in cls.cases if c[0] == "remessa"]) >= 70
        samples = {n for n in os.listdir(os.path.join(SOURCE, "examples", "retorno"))}
        assert {name for _, name, _ in RETURNS} == samples, samples ^ {name for _, name, _ in RETURNS}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def options_of(self, case):
        kind, _, path, options, _, _ = case
        o = dict(options)
        if kind == "retorno":
            o["file_name"] = os.path.basename(path)
        return o

    def check(self, case, code, got):
        """code: the C result code; got: the answer's bytes when it succeeded."""
        kind, layout, path, _, reference, cli_status = case
        with self.subTest(kind=kind, layout=layout, file=os.path.basename(path)):
            self.assertEqual(CLI_OF_C[code], cli_status)
            if code == 0:
                with open(reference, "rb") as f:
                    self.assertEqual(got, f.read())

    def test_c_program(self):
        cases_file = os.path.join(self.dir, "cases.tsv")
        outs = []
        with open(cases_file, "w") as f:
            for i, c in enumerate(self.cases):
                out = os.path.join(self.dir, "c-%d.out" % i)
                outs.append(out)
                options = ";".join("%s=%s" % kv for kv in self.options_of(c).items()) or "-"
                f.write("\t".join([c[0], c[1], c[2], options, out]) + "\n")
        r = run([CAPI_CASES, copy_database(self.pristine, os.path.join(self.dir, "c1")),
                 copy_database(self.pristine, os.path.join(self.dir, "c2")), cases_file])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        codes = [int(line.split()[1]) for line in r.stdout.decode().splitlines()]
        self.assertEqual(len(codes), len(self.cases))
        for c, code, out in zip(self.cases, codes, outs):
            got = open(out, "rb").read() if code == 0 else None
            self.check(c, code, got)

    def test_ctypes(self):
        # A process of its own: an instrumented library needs its runtime loaded first.
        env = dict(os.environ)
        if os.environ.get("COBRANCA_PRELOAD"):
            # the C++ runtime too, so that the sanitizer finds it when it starts (Python has none)
            env["LD_PRELOAD"] = os.environ["COBRANCA_PRELOAD"] + " libstdc++.so.6"
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        cases = [[c[0], c[1], c[2], self.options_of(c)] for c in self.cases]
        db = copy_database(self.pristine, os.path.join(self.dir, "ctypes"))
        r = run([sys.executable, __file__, "ctypes-child", db], input=json.dumps(cases).encode(), env=env)
        self.assertEqual(r.returncode, 0, r.stderr.decode()[-3000:])
        answers = json.loads(r.stdout)
        self.assertEqual(len(answers), len(self.cases))
        for c, (code, hex_bytes) in zip(self.cases, answers):
            self.check(c, code, bytes.fromhex(hex_bytes) if code == 0 else None)

    def test_http(self):
        server = Server(copy_database(self.pristine, os.path.join(self.dir, "http")))
        try:
            for c in self.cases:
                kind, layout, path, _, _, _ = c
                body = open(path, "rb").read()
                r = requests.post("%s/v1/%s/%s" % (server.url, kind, layout), data=body, params=self.options_of(c),
                                  timeout=120)
                code = {v: k for k, v in HTTP_OF_C.items()}.get(r.status_code, -1)
                if r.status_code != 200:
                    self.assertEqual(r.headers["Content-Type"], "application/json")
                    self.assertEqual(r.json()["status"], r.status_code)
                if r.status_code == 200 and kind == "remessa":
                    self.assertEqual(r.headers["Content-Disposition"], 'attachment; filename="%s.REM"' % layout)
                self.check(c, code, r.content)
        finally:
            self.assertEqual(server.stop(), 0)
        log = server.text()
        self.assertEqual(len(re.findall(r" POST /v1/(remessa|retorno)/\S+ ", log)), len(self.cases), log[-2000:])

    def test_csv_both_ways_and_curl(self):
        """CSV rows in (text/csv) and out (Accept: text/csv), and a remittance sent by curl."""
        rows = os.path.join(SOURCE, "examples", "host", "bradesco_rows.csv")
        cli_rem = os.path.join(self.dir, "rows.REM")
        run([CLI, "remessa", "bradesco", "--rows", rows, "-o", cli_rem], check=True)
        ret = os.path.join(SOURCE, "examples", "retorno", "CB150127.RET")
        cli_csv = os.path.join(self.dir, "rows.csv")
        r = run([CLI, "--db", self.db, "retorno", "bradesco", ret, "--bank", "237", "--account", "10", "-o", cli_csv])
        self.assertEqual(r.returncode, 0, r.stderr)
        request = os.path.join(SOURCE, "examples", "remessa", "bradesco.json")
        cli_json_rem = os.path.join(self.dir, "bradesco.REM")
        run([CLI, "--db", self.db, "remessa", "bradesco", request, "-o", cli_json_rem], check=True)
        server = Server(self.db)
        try:
            r = requests.post(server.url + "/v1/remessa/bradesco", data=open(rows, "rb").read(),
                              headers={"Content-Type": "text/csv"})
            self.assertEqual(r.status_code, 200, r.text)
            self.assertEqual(r.content, open(cli_rem, "rb").read())
            r = requests.post(server.url + "/v1/retorno/bradesco", data=open(ret, "rb").read(),
                              params={"bank": 237, "account": 10, "file_name": "CB150127.RET"},
                              headers={"Accept": "text/csv"})
            self.assertEqual(r.status_code, 200, r.text)
            self.assertEqual(r.headers["Content-Type"], "text/csv")
            self.assertEqual(r.content, open(cli_csv, "rb").read())
            got = os.path.join(self.dir, "curl.REM")
            c = run(["curl", "-sS", "--fail", "-o", got, "-H", "Content-Type: application/json",
                     "--data-binary", "@" + request, server.url + "/v1/remessa/bradesco"])
            self.assertEqual(c.returncode, 0, c.stderr)
            self.assertEqual(open(got, "rb").read(), open(cli_json_rem, "rb").read())
        finally:
            server.stop()

    def test_file_tools(self):
        """validate, dump and explain answer what the commands print with --json."""
        request = os.path.join(SOURCE, "examples", "remessa", "bradesco.json")
        rem = os.path.join(self.dir, "tools.REM")
        run([CLI, "--db", self.db, "remessa", "bradesco", request, "-o", rem], check=True)
        ret = os.path.join(SOURCE, "examples", "retorno", "CB150127.RET")
        server = Server(self.db)
        try:
            for route, args, params, body in (
                    ("validate/bradesco", ["validate", "bradesco", rem, "--json"], {"file_name": rem}, rem),
                    ("dump/bradesco", ["dump", "bradesco", rem, "--json"], {"file_name": rem}, rem),
                    ("dump/bradesco", ["dump", "bradesco", "--retorno", ret, "--json"],
                     {"file_name": ret, "retorno": "true"}, ret)):
                with self.subTest(route=route, args=args):
                    expected = run([CLI] + args).stdout
                    r = requests.post(server.url + "/v1/" + route, data=open(body, "rb").read(), params=params)
                    self.assertEqual(r.status_code, 200, r.text)
                    self.assertEqual(r.content, expected)
            broken = open(rem, "rb").read().replace(b"\r\n", b"\n", 1)
            r = requests.post(server.url + "/v1/validate/bradesco", data=broken)
            self.assertEqual(r.status_code, 200)
            self.assertFalse(r.json()["valid"])
            expected = run([CLI, "--db", self.db, "explain", "bradesco", "03", "0817", "--json"]).stdout
            r = requests.get(server.url + "/v1/explain/bradesco/03", params={"motives": "0817"})
            self.assertEqual(r.content, expected)
            r = requests.get(server.url + "/v1/layouts")
            listed = {l["layout"] for l in r.json() if l["remessa"]}
            self.assertEqual(listed, set(remittance_layouts()))
        finally:
            server.stop()


def post_retorno(url, params=None, headers=None, body=None, name="CB150127.RET"):
    data = body if body is not None else open(os.path.join(SOURCE, "examples", "retorno", name), "rb").read()
    p = {"bank": 237, "account": 10, "file_name": name}
    p.update(params or {})
    return requests.post(url + "/v1/retorno/bradesco", params=p, data=data, headers=headers, timeout=300)


class Statuses(unittest.TestCase):
    """The error statuses, authentication and the limits of one service."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.db = new_database(cls.tmp.name)
        # Sicredi accounts: 30 is the one the sample file names, 31 another one
        run([CLI, "db", "load", cls.db, os.path.join(os.path.dirname(__file__), "sicredi_accounts.json")], check=True)
        cls.server = Server(cls.db, "--max-body", "100000", "--timeout", "2")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.tmp.cleanup()

    def test_error_table(self):
        bradesco = open(os.path.join(SOURCE, "examples", "remessa", "bradesco.json"), "rb").read()
        refusing = json.dumps({"layout_index": 0, "datasets": json.loads(bradesco)["datasets"]}).encode()
        sicredi = open(os.path.join(SOURCE, "examples", "retorno", "S1234515.CRT"), "rb").read()
        u = self.server.url
        cases = [
            # name, method, path, params, body, headers, status, text in the error
            ("malformed JSON names its line", "POST", "/v1/remessa/bradesco", {}, b'{"datasets":\n {,}}', {}, 400, "request: parse error at line 2"),
            ("unknown column", "POST", "/v1/remessa/bradesco", {},
             b'{"datasets": {"qryRemessaCNAB400": [{"NO_SUCH_COLUMN": "1"}]}}', {}, 400, "NO_SUCH_COLUMN"),
            ("row that cannot be read", "POST", "/v1/remessa/bradesco", {}, b'NOME_EMPRESA\n"unclosed\n',
             {"Content-Type": "text/csv"}, 400, ""),
            ("unknown remittance layout", "POST", "/v1/remessa/no_such", {}, bradesco, {}, 404, "unknown remittance layout no_such"),
            ("unknown return layout", "POST", "/v1/retorno/no_such", {}, b"x", {}, 404, "unknown return layout"),
            ("unknown layout to explain", "GET", "/v1/explain/no_such/02", {}, None, {}, 404, "unknown return layout"),
            ("occurrence that is no number", "GET", "/v1/explain/bradesco/xx", {}, None, {}, 400, "is no number"),
            ("layout refuses its index", "POST", "/v1/remessa/bradesco", {}, refusing, {}, 422, ""),
            ("unknown parameter", "POST", "/v1/remessa/bradesco", {"output": "/tmp/x"}, bradesco, {}, 400,
             "unknown parameter output"),
            ("folder in the file name", "POST", "/v1/retorno/bradesco", {"file_name": "../CB150127.RET"}, b"x", {}, 400,
             "no plain file name"),
            ("flag that is no flag", "POST", "/v1/retorno/bradesco", {"save": "maybe"}, b"x", {}, 400, "true or false"),
            ("body over the limit", "POST", "/v1/remessa/bradesco", {}, b" " * 100001, {}, 413, "limit"),
            ("no such route", "GET", "/v1/nothing", {}, None, {}, 404, "no such route"),
        ]
        for name, method, path, params, body, headers, status, text in cases:
            with self.subTest(name):
                r = requests.request(method, u + path, params=params, data=body, headers=headers)
                self.assertEqual(r.status_code, status, r.text)
                self.assertEqual(r.headers["Content-Type"], "application/json")
                e = r.json()
                self.assertEqual(e["status"], status)
                self.assertIn(text, e["error"])
                if status == 422:
                    self.assertTrue(e["title"].startswith(".:: "), e)
                    self.assertIn(e["text"], e["error"])

    def test_question_needs_yes(self):
        """Sicredi asks whether to import a file of another account than the screen's: 409 with the
        question; yes=true imports it as `--yes` does."""
        path = os.path.join(SOURCE, "examples", "retorno", "S1234515.CRT")
        body = open(path, "rb").read()
        params = {"bank": 748, "account": 31, "file_name": "S1234515.CRT"}
        cli = run([CLI, "--db", self.db, "retorno", "sicredi", path, "--bank", "748", "--account", "31"],
                  stdin=subprocess.DEVNULL)
        self.assertEqual(cli.returncode, 3)
        r = requests.post(self.server.url + "/v1/retorno/sicredi", params=params, data=body)
        self.assertEqual(r.status_code, 409, r.text)
        e = r.json()
        self.assertEqual(e["title"], ".:: Confirmação ::.")
        self.assertIn("%s %s" % (e["title"], e["question"]), cli.stderr.decode())
        yes = run([CLI, "--db", self.db, "retorno", "sicredi", path, "--bank", "748", "--account", "31", "--yes"])
        self.assertEqual(yes.returncode, 0, yes.stderr)
        r = requests.post(self.server.url + "/v1/retorno/sicredi", params=dict(params, yes="true"), data=body)
        self.assertEqual(r.status_code, 200, r.text)
        self.assertEqual(r.content, yes.stdout)
        self.assertTrue(r.json()["rows"])

    def test_stalled_client_is_cut_off(self):
        """A client that stops half-way through its headers, or its body, is answered and closed
        after the read timeout (2 s here), not waited for."""
        for sent in (b"POST /v1/retorno/bradesco HTTP/1.1\r\nHost: x\r\n",
                     b"POST /v1/remessa/bradesco HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n{"):
            with self.subTest(sent=sent):
                s = socket.create_connection(("127.0.0.1", self.server.port))
                s.sendall(sent)
                s.settimeout(30)
                start = time.time()
                answer = b""
                while True:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
                s.close()
                self.assertLess(time.time() - start, 15)
                self.assertNotIn(b" 200 ", answer.split(b"\r\n")[0] if answer else b"")

    def test_metrics(self):
        post_retorno(self.server.url)
        requests.post(self.server.url + "/v1/remessa/bradesco",
                      data=open(os.path.join(SOURCE, "examples", "remessa", "bradesco.json"), "rb").read())
        requests.get(self.server.url + "/v1/nothing")
        m = requests.get(self.server.url + "/metrics")
        self.assertEqual(m.status_code, 200)
        self.assertTrue(m.headers["Content-Type"].startswith("text/plain"))
        text = m.text
        self.assertRegex(text, r'cobranca_http_requests_total\{route="/v1/retorno/\{layout\}",status="200"\} [1-9]')
        self.assertRegex(text, r'cobranca_http_requests_total\{route="\(none\)",status="404"\} [1-9]')
        self.assertRegex(text, r'cobranca_http_request_duration_seconds_bucket\{route="/v1/remessa/\{layout\}",le="\+Inf"\} [1-9]')
        lines = int(re.search(r"cobranca_return_lines_imported_total (\d+)", text).group(1))
        records = int(re.search(r"cobranca_remittance_records_written_total (\d+)", text).group(1))
        self.assertGreaterEqual(lines, 4)
        self.assertGreaterEqual(records, 3)

    def test_openapi_describes_the_routes_served(self):
        doc = requests.get(self.server.url + "/openapi.json").json()
        self.assertTrue(doc["openapi"].startswith("3.1"))
        described = {(m.upper(), p) for p, ops in doc["paths"].items() for m in ops}
        served = {tuple(l.split(" ", 1)) for l in run([SERVE, "--routes"], check=True).stdout.decode().splitlines()}
        self.assertEqual(described, served)
        # Every described route is served: a request to it never meets "no such route".
        for method, path in sorted(described):
            with self.subTest(method=method, path=path):
                url = self.server.url + path.replace("{layout}", "bradesco").replace("{occurrence}", "02")
                r = requests.request(method, url, data=b"" if method == "POST" else None)
                if r.status_code == 404:
                    self.assertNotEqual(r.json()["error"], "no such route")
                # and a method it is not described with is not served
                other = "GET" if method == "POST" else "POST"
                if (other, path) not in described:
                    r = requests.request(other, url)
                    self.assertIn(r.status_code, (404, 405))
        self.assertEqual(requests.get(self.server.url + "/readyz").json(), {"status": "ready"})


class Authentication(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.db = new_database(self.tmp.name)
        self.tokens = os.path.join(self.tmp.name, "tokens")
        with open(self.tokens, "w") as f:
            f.write("# service tokens\nfirst-token-0123456789\n\n  second-token-abcdef  \n")
        os.chmod(self.tokens, 0o600)

    def tearDown(self):
        self.tmp.cleanup()

    def test_none_wrong_right(self):
        server = Server(self.db, "--token-file", self.tokens)
        try:
            cases = [
                (None, 401), ("Bearer", 401), ("Basic Zmlyc3Q=", 401), ("Bearer wrong", 403),
                ("Bearer first-token-012345678", 403), ("Bearer first-token-01234567890", 403),
                ("Bearer first-token-0123456789", 200), ("Bearer second-token-abcdef", 200),
            ]
            for auth, status in cases:
                with self.subTest(auth=auth):
                    headers = {"Authorization": auth} if auth else {}
                    for path in ("/v1/layouts", "/metrics"):
                        r = requests.get(server.url + path, headers=headers)
                        self.assertEqual(r.status_code, status, r.text)
                    if status == 401:
                        self.assertEqual(r.headers.get("WWW-Authenticate"), "Bearer")
            for path in ("/healthz", "/readyz", "/openapi.json"):
                self.assertEqual(requests.get(server.url + path).status_code, 200, path)
        finally:
            server.stop()
        log = server.text()
        self.assertNotIn("first-token", log)
        self.assertNotIn("second-token", log)
        self.assertIn("2 bearer tokens", log)

    def test_refusals_at_start(self):
        os.chmod(self.tokens, 0o640)
        cases = [
            ("token file others may read", ["--token-file", self.tokens], "may be read or changed by others"),
            ("no loopback without tokens", ["--listen", "0.0.0.0:%d" % free_port()], "loopback only"),
            ("missing database", ["--db", os.path.join(self.tmp.name, "none.db")], "does not exist"),
        ]
        for name, args, text in cases:
            with self.subTest(name):
                if "--listen" not in args:
                    args = ["--listen", "127.0.0.1:%d" % free_port()] + args
                if "--db" not in args:
                    args = ["--db", self.db] + args
                r = run([CLI, "serve"] + args, timeout=60)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(text, r.stderr.decode())

    def test_token_file_from_the_configuration(self):
        config = os.path.join(self.tmp.name, "cobranca.conf")
        with open(config, "w") as f:
            f.write("token_file=%s\n" % self.tokens)
        env = dict(os.environ, COBRANCA_CONFIG=config)
        server = Server(self.db, env=env)
        try:
            self.assertEqual(requests.get(server.url + "/v1/layouts").status_code, 401)
        finally:
            server.stop()


def long_return(path, lines):
    """A Bradesco return of the demo titles with this many detail lines."""
    blank = " " * 400
    nosso = ["00000000011", "00000000029", "00000000000"]
    with open(path, "wb") as f:
        h = "02RETORNO01COBRANCA" + blank[19:]
        f.write((h[:379] + "150127" + blank[385:394] + "000001\r\n").encode())
        for i in range(1, lines + 1):
            k = i % 3
            key = "1003" if k == 2 else "0"
            l = ("10212345678000195   00090123400123456" + "%010d%015d" % (10, int(key)) + blank[:8] + nosso[k]
                 + blank[:27] + "06" + "100127" + blank[:59] + "%013d%013d" % (160, 0) + blank[:52] + "%013d" % 7435
                 + blank[:29] + "110127" + blank[:17] + "00" + blank[:56] + "%06d" % (i + 1))
            f.write((l + "\r\n").encode())
        f.write(("9201237" + blank[7:394] + "%06d" % (lines + 2) + "\r\n").encode())


class Concurrency(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def imports_at_once(self, db, count_rows):
        """8 imports with save=true at once: each answers all its rows, and the database holds
        8 returns of those rows, none mixed with another's."""
        server = Server(db, "--threads", "8")
        try:
            before = count_rows()
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                answers = list(pool.map(lambda _: post_retorno(server.url, {"save": "true"}), range(8)))
            for a in answers:
                self.assertEqual(a.status_code, 200, a.text)
            rows = [json.loads(a.content)["rows"] for a in answers]
            self.assertTrue(all(r == rows[0] for r in rows))
            self.assertGreater(len(rows[0]), 0)
            after = count_rows()
            self.assertEqual(len(after) - len(before), 8)
            for key, n in after.items():
                if key not in before:
                    self.assertEqual(n, len(rows[0]), "return %s" % key)
        finally:
            self.assertEqual(server.stop(), 0)

    def test_embedded_database(self):
        db = new_database(self.tmp.name)

        def count_rows():
            with sqlite3.connect(db + "-QUIBA_FIN") as c:
                return dict(c.execute("SELECT SEQUENCIAL_RETORNO, COUNT(*) FROM ARQUIVO_RETORNO "
                                      "GROUP BY SEQUENCIAL_RETORNO").fetchall())
        self.imports_at_once(db, count_rows)
        with sqlite3.connect(db + "-QUIBA_FIN") as c:
            self.assertEqual(c.execute("PRAGMA journal_mode").fetchone()[0], "wal")

    @unittest.skipUnless(POSTGRES, "no PostgreSQL server (COBRANCA_TEST_POSTGRES)")
    def test_postgresql(self):
        host = re.search(r"host=([^&]+)", POSTGRES).group(1)
        psql = sorted(glob.glob("/usr/lib/postgresql/*/bin/psql"))[-1]
        name = "serve_%d" % os.getpid()
        subprocess.run([psql, "-X", "-q", POSTGRES, "-c", "DROP DATABASE IF EXISTS %s" % name], check=True)
        subprocess.run([psql, "-X", "-q", POSTGRES, "-c", "CREATE DATABASE %s TEMPLATE erp_demo" % name], check=True)
        uri = "postgresql:///%s?host=%s" % (name, host)
        try:
            def count_rows():
                out = subprocess.run([psql, "-X", "-q", "-At", "-F", " ", uri, "-c",
                                      "SELECT SEQUENCIAL_RETORNO, COUNT(*) FROM QUIBA_FIN.ARQUIVO_RETORNO "
                                      "GROUP BY SEQUENCIAL_RETORNO"], check=True, capture_output=True).stdout.decode()
                return {int(a): int(b) for a, b in (l.split() for l in out.splitlines() if l.strip())}
            self.imports_at_once(uri, count_rows)
        finally:
            subprocess.run([psql, "-X", "-q", POSTGRES, "-c", "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name])

    def test_sigterm_during_a_long_import(self):
        """SIGTERM while an import runs: no new connection is taken, the import answers all its rows,
        and the service exits 0."""
        db = new_database(self.tmp.name)
        big = os.path.join(self.tmp.name, "CB150127.RET")
        long_return(big, 4000)
        server = Server(db)
        result = {}

        def import_it():
            result["answer"] = post_retorno(server.url, body=open(big, "rb").read())
            result["answered"] = time.time()
        t = threading.Thread(target=import_it)
        t.start()
        time.sleep(1.0)
        sent = time.time()
        server.proc.send_signal(signal.SIGTERM)
        time.sleep(0.3)
        with self.assertRaises(requests.ConnectionError):
            requests.get(server.url + "/healthz", timeout=5)
        t.join(300)
        self.assertEqual(server.proc.wait(timeout=300), 0, server.text())
        self.assertGreater(result["answered"], sent, "the import ended before SIGTERM: make it longer")
        answer = result["answer"]
        self.assertEqual(answer.status_code, 200, server.text())
        self.assertEqual(len(answer.json()["rows"]), 4000)
        self.assertIn("SIGTERM", server.text())


def ctypes_child(db):
    """Runs the cases of standard input through ctypes; prints [[code, hex bytes], ...]."""
    lib = ctypes.CDLL(C_LIB)
    lib.cobranca_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.cobranca_errmsg.restype = ctypes.c_char_p
    lib.cobranca_errmsg.argtypes = [ctypes.c_void_p]
    lib.cobranca_close.argtypes = [ctypes.c_void_p]
    lib.cobranca_free.argtypes = [ctypes.c_void_p]
    for f in (lib.cobranca_remessa, lib.cobranca_retorno):
        f.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                      ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]
    h = ctypes.c_void_p()
    if lib.cobranca_open(db.encode(), b"company=1", ctypes.byref(h)) != 0:
        sys.exit("open: " + lib.cobranca_errmsg(h).decode())
    answers = []
    for kind, layout, path, options in json.load(sys.stdin):
        data = open(path, "rb").read()
        text = "".join("%s=%s\n" % kv for kv in options.items()).encode()
        out, size = ctypes.c_void_p(), ctypes.c_size_t()
        fn = lib.cobranca_remessa if kind == "remessa" else lib.cobranca_retorno
        code = fn(h, layout.encode(), data, len(data), text, ctypes.byref(out), ctypes.byref(size))
        got = ctypes.string_at(out, size.value) if code == 0 else b""
        lib.cobranca_free(out)
        answers.append([code, got.hex()])
    lib.cobranca_close(h)
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "ctypes-child":
        ctypes_child(sys.argv[2])
    else:
        unittest.main()
