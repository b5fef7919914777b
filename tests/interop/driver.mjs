// Runs the bundled header-bidding client against the dev server in headless Chromium: the dev
// server on a free loopback port with the given configuration, the client's page on another
// loopback port (another origin), one Chromium per case that resolves no host but 127.0.0.1. Then
// opens the dev server's report page, keeps its screenshot and checks its figures against
// /native/report. Prints a line per check and exits 1 when any fails.
// Usage: node driver.mjs --devserver BIN --config FILE --out DIR [--chromium BIN]
import {spawn} from "node:child_process";
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import {fileURLToPath} from "node:url";

// One connection a request: a kept-alive one may be closed by the server's idle time-out just as it
// is reused.
http.globalAgent = new http.Agent({keepAlive: false});

const here = path.dirname(fileURLToPath(import.meta.url));
const kCases = ["banner", "native", "currency", "seats"];
const kChromiumSeconds = 60;  // past this a Chromium run is stopped and its case fails

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  if (at > 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  console.error(`interop: --${name} is required`);
  process.exit(2);
}
const devserverPath = option("devserver");
const configPath = option("config");
const outDir = option("out");
const chromiumPath = option("chromium", "chromium");

const results = [];
function record(name, ok, detail) {
  results.push({name, ok});
  console.log(`interop: ${ok ? "PASS" : "FAIL"} ${name}${detail ? ` (${detail})` : ""}`);
}

// Starts the dev server with --port 0 and resolves with its address once it prints it.
function startDevServer() {
  const child = spawn(devserverPath, ["--config", configPath, "--port", "0", "--log-requests"],
                      {stdio: ["ignore", "pipe", "pipe"]});
  let output = "";
  const address = new Promise((resolve, reject) => {
    child.stdout.on("data", data => {
      output += data;
      const found = /^adkit-devserver listening on (\S+)$/m.exec(output);
      if (found) resolve(found[1]);
    });
    child.stderr.on("data", data => (output += data));
    child.on("exit", code => reject(new Error(`the dev server ended (${code}): ${output.trim()}`)));
    child.on("error", reject);
    setTimeout(() => reject(new Error(`the dev server printed no address in 10 s: ${output.trim()}`)), 10000).unref();
  });
  const ended = new Promise(resolve => {
    child.on("exit", resolve);
    child.on("error", resolve);
  });
  return {child, address, ended, log: () => output};
}

// The client's page, its script and the bundle, from another origin than the dev server's.
function startPageServer(bundlePath) {
  const files = {
    "/client.html": [path.join(here, "client.html"), "text/html; charset=utf-8"],
    "/client.js": [path.join(here, "client.js"), "text/javascript"],
    "/prebid.js": [bundlePath, "text/javascript"],
  };
  const server = http.createServer((request, response) => {
    const file = files[new URL(request.url, "http://127.0.0.1").pathname];
    if (!file) {
      response.writeHead(404, {"Content-Type": "text/plain"}).end("not here");
      return;
    }
    response.writeHead(200, {"Content-Type": file[1], "Cache-Control": "no-store"}).end(readFileSync(file[0]));
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// Runs headless Chromium on url with the extra arguments; resolves with its standard output.
function chromium(url, extra, name) {
  const profile = mkdtempSync(path.join(os.tmpdir(), "interop-chromium-"));
  const args = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--disable-default-apps", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                `--user-data-dir=${profile}`, ...extra, url];
  return new Promise(resolve => {
    const child = spawn(chromiumPath, args, {stdio: ["ignore", "pipe", "pipe"]});
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", data => (stdout += data));
    child.stderr.on("data", data => (stderr += data));
    const timer = setTimeout(() => child.kill("SIGKILL"), kChromiumSeconds * 1000);
    const done = (code, error) => {
      clearTimeout(timer);
      writeFileSync(path.join(outDir, `chromium-${name}.log`), stderr);
      rmSync(profile, {recursive: true, force: true});
      resolve({stdout, code, error});
    };
    child.on("exit", code => done(code));
    child.on("error", error => done(null, error));
  });
}

function unescapeHtml(text) {
  return text.replace(/&(lt|gt|quot|#39|amp);/g,
                      (_, entity) => ({lt: "<", gt: ">", quot: "\"", "#39": "'", amp: "&"})[entity]);
}

function getJson(url) {
  return new Promise((resolve, reject) => {
    http.get(url, response => {
      let body = "";
      response.on("data", data => (body += data));
      response.on("end", () => {
        try {
          resolve(JSON.parse(body));
        } catch (error) {
          reject(new Error(`${url} answered ${response.statusCode} without JSON: ${body.slice(0, 200)}`));
        }
      });
    }).on("error", reject);
  });
}

async function runCase(pageBase, serverBase, which) {
  const url = `${pageBase}/client.html?case=${which}&server=${encodeURIComponent(serverBase)}`;
  const run = await chromium(url, ["--virtual-time-budget=10000", "--dump-dom"], which);
  const found = /<pre id="result">([\s\S]*?)<\/pre>/.exec(run.stdout);
  let outcome;
  try {
    outcome = found && JSON.parse(unescapeHtml(found[1]));
  } catch {
    outcome = undefined;
  }
  if (!outcome) {
    const why = run.error ? run.error.message : `exit ${run.code}, result "${found ? found[1].slice(0, 80) : "none"}"`;
    record(`${which}: the client's page reported its checks`, false,
           `${why}; see ${path.join(outDir, `chromium-${which}.log`)}`);
    return;
  }
  for (const one of outcome.checks) record(one.name, one.ok, one.detail);
  const said = outcome.log.filter(line => !line.includes("Activity control"));
  if (outcome.checks.some(one => !one.ok) && said.length > 0) {
    console.log(`interop: ${which}: the client said:\n  ${said.slice(0, 12).join("\n  ")}`);
  }
}

// Whether a reply to the client's kind of request (a text/plain POST with credentials) may be read
// by a page of pageBase's origin; the client sees nothing of a reply that may not.
function corsAllows(serverBase, route, pageBase) {
  return new Promise(resolve => {
    const request = http.request(`${serverBase}${route}`, {
      method: "POST",
      headers: {"Origin": pageBase, "Content-Type": "text/plain"},
    }, response => {
      response.resume();
      const origin = response.headers["access-control-allow-origin"];
      const credentials = response.headers["access-control-allow-credentials"];
      resolve({ok: origin === pageBase && credentials === "true",
               detail: `Access-Control-Allow-Origin ${origin ?? "absent"}, -Credentials ${credentials ?? "absent"}`});
    });
    request.on("error", error => resolve({ok: false, detail: error.message}));
    request.end("{}");
  });
}

// The bid requests the client sent, as the dev server logged them ("POST /openrtb2/auction BODY").
function loggedAuctions(log) {
  return log.split("\n").filter(line => line.startsWith("POST /openrtb2/auction ")).map(line => {
    try {
      return JSON.parse(line.slice("POST /openrtb2/auction ".length));
    } catch {
      return {};
    }
  });
}

// The table cells of the report page's dumped DOM: [{table, row, field, value, text}].
function reportCells(dom) {
  const cells = [];
  for (const [, attributes, text] of dom.matchAll(/<td ([^>]*data-field[^>]*)>([^<]*)<\/td>/g)) {
    const attribute = name => {
      const found = new RegExp(`data-${name}="([^"]*)"`).exec(attributes);
      return found ? unescapeHtml(found[1]) : undefined;
    };
    cells.push({table: attribute("table"), row: attribute("row"), field: attribute("field"),
                value: attribute("value"), text: unescapeHtml(text)});
  }
  return cells;
}

// Each figure of expected ({ROW: {FIELD: number}}) is the page's cell, raw and as shown.
function compareTable(cells, table, expected, source) {
  const mismatches = [];
  let compared = 0;
  for (const [row, figures] of Object.entries(expected)) {
    for (const [field, number] of Object.entries(figures)) {
      const cell = cells.find(c => c.table === table && c.row === row && c.field === field);
      compared += 1;
      if (!cell) {
        mismatches.push(`${row}.${field}: no cell`);
      } else if (Number(cell.value) !== number || Math.abs(Number(cell.text) - number) > 0.05) {
        mismatches.push(`${row}.${field}: page ${cell.value} ("${cell.text}"), ${source} ${number}`);
      }
    }
  }
  record(`report page: its ${table} figures equal ${source}'s`, compared > 0 && mismatches.length === 0,
         mismatches.length ? mismatches.slice(0, 6).join("; ") : `${compared} figures`);
}

async function checkReportPage(serverBase) {
  const report = await getJson(`${serverBase}/native/report`);
  const data = await getJson(`${serverBase}/report/data`);
  const run = await chromium(`${serverBase}/`, ["--virtual-time-budget=2500", "--dump-dom"], "report");
  const polled = /<body[^>]*data-polls="(\d+)"/.exec(run.stdout);
  record("report page: it read its figures from the server", polled && Number(polled[1]) > 0,
         polled ? `${polled[1]} polls` : `no poll seen (exit ${run.code})`);
  const cells = reportCells(run.stdout);
  compareTable(cells, "adUnits", report.adUnits, "/native/report");
  compareTable(cells, "seats", data.seats, "/report/data");
  const requested = Object.values(report.adUnits).reduce((sum, unit) => sum + unit.requests, 0);
  record("report page: the auctions left figures to show", requested > 0, `${requested} native requests`);
  const screenshot = path.join(path.resolve(outDir), "report.png");
  const shot = await chromium(`${serverBase}/`,
                              ["--virtual-time-budget=2500", "--window-size=1280,1100", `--screenshot=${screenshot}`],
                              "report-screenshot");
  record("report page: screenshot kept", shot.code === 0, screenshot);
}

async function main() {
  const started = Date.now();
  const devserver = startDevServer();
  let pages;
  try {
    const serverBase = await devserver.address;
    pages = await startPageServer(path.join(outDir, "prebid.js"));
    const pageBase = `http://127.0.0.1:${pages.address().port}`;
    console.log(`interop: dev server ${serverBase}, client page ${pageBase}`);
    for (const route of ["/openrtb2/auction", "/native/openrtb2/auction"]) {
      const cors = await corsAllows(serverBase, route, pageBase);
      record(`dev server: the page's origin may read ${route}'s replies`, cors.ok, cors.detail);
    }
    await Promise.all(kCases.map(which => runCase(pageBase, serverBase, which)));
    const euro = loggedAuctions(devserver.log()).some(
        request => Array.isArray(request.cur) && request.cur.length === 1 && request.cur[0] === "EUR");
    record("currency: the client asked for EUR (cur [\"EUR\"])", euro, "");
    await checkReportPage(serverBase);
  } catch (error) {
    record("the run itself", false, error.message);
  } finally {
    if (pages) pages.close();
    devserver.child.kill("SIGTERM");
    await devserver.ended;
  }
  writeFileSync(path.join(outDir, "devserver.log"), devserver.log());
  const failed = results.filter(one => !one.ok).length;
  console.log(`interop: ${((Date.now() - started) / 1000).toFixed(1)} s; the dev server's log is ` +
              `${path.join(outDir, "devserver.log")}, Chromium's ${path.join(outDir, "chromium-*.log")}`);
  console.log(`interop: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

main();
