// Type-checks the game's native bid requests against outside OpenRTB 2.6 and Native 1.2 type
// definitions: runs the game headless once per case against a loopback capture server that keeps
// each POST body and answers 204, writes each body as a BidRequest and its native markup as a
// NativeRequest into .ts files, runs `tsc --strict --noEmit` on them, and checks that the privacy
// options arrive where OpenRTB 2.6 puts them. Tampered copies of one request must fail the type
// check, so a check that accepts anything fails too. Prints a line per check and exits 1 when any
// fails.
// Usage: node typecheck.mjs --racer BIN --types DIR --out DIR
// (DIR of --types holds node_modules with iab-openrtb, iab-native and typescript)
import {spawn} from "node:child_process";
import {mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync} from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const kRunSeconds = 60;  // past this a game run is stopped and its case fails
const kTscSeconds = 60;

function option(name) {
  const at = process.argv.indexOf(`--${name}`);
  if (at > 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  console.error(`typecheck: --${name} is required`);
  process.exit(2);
}
const racerPath = option("racer");
const typesDir = path.resolve(option("types"));
const outDir = path.resolve(option("out"));

const results = [];
function record(name, ok, detail) {
  results.push({name, ok});
  console.log(`interop: ${ok ? "PASS" : "FAIL"} typecheck: ${name}${detail ? ` (${detail})` : ""}`);
}

// Made-up consent strings of the right shape; no real player's.
const kConsent = "CQfakeTcfString0AAAAAAAEN-AA";
const kGpp = "DBABMA~CQfakeGppSection0AAAA";
const kPrivacy = ["--gdpr", "1", "--gdpr-consent", kConsent, "--us-privacy", "1YNN", "--gpp", kGpp, "--gpp-sid", "2,6",
                  "--coppa", "--test-ads"];

// Each case: the game's extra options and where each value must arrive ([path, value]; undefined:
// absent).
const kCases = [
  {name: "defaults", args: [], expect: [
    ["regs.coppa", 0], ["regs.gdpr", undefined], ["user.consent", undefined], ["regs.us_privacy", undefined],
    ["regs.gpp", undefined], ["regs.gpp_sid", undefined], ["device.lmt", 0], ["test", undefined],
  ], ifa: true},
  {name: "privacy", args: kPrivacy, expect: [
    ["regs.coppa", 1], ["regs.gdpr", 1], ["user.consent", kConsent], ["regs.us_privacy", "1YNN"], ["regs.gpp", kGpp],
    ["regs.gpp_sid", [2, 6]], ["device.lmt", 1], ["test", 1],
  ], ifa: false},
  {name: "limit-ad-tracking", args: ["--limit-ad-tracking"], expect: [
    ["regs.coppa", 0], ["regs.gdpr", undefined], ["user.consent", undefined], ["device.lmt", 1], ["test", undefined],
  ], ifa: false},
];

// The capture server: every POST body by the first segment of its path (/CASE/auction).
function startCaptureServer() {
  const bodies = new Map();
  const server = http.createServer((request, response) => {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", data => (body += data));
    request.on("end", () => {
      if (request.method === "POST") {
        const which = new URL(request.url, "http://127.0.0.1").pathname.split("/")[1];
        if (!bodies.has(which)) bodies.set(which, []);
        bodies.get(which).push(body);
      }
      response.writeHead(204).end();
    });
  });
  return new Promise((resolve, reject) => {
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => resolve({server, bodies}));
  });
}

// Runs the program to the end; resolves with its exit code and output.
function run(program, args, seconds) {
  return new Promise(resolve => {
    const child = spawn(program, args, {stdio: ["ignore", "pipe", "pipe"]});
    let output = "";
    child.stdout.on("data", data => (output += data));
    child.stderr.on("data", data => (output += data));
    const timer = setTimeout(() => child.kill("SIGKILL"), seconds * 1000);
    child.on("exit", code => {
      clearTimeout(timer);
      resolve({code, output});
    });
    child.on("error", error => {
      clearTimeout(timer);
      resolve({code: null, output: error.message});
    });
  });
}

// Paced at real time: a run that simulated its seconds faster than the worker sends its loads would
// end with the request not yet sent on a busy machine.
function runGame(base, which, args, prefsDir) {
  return run(racerPath, ["--headless", "--realtime", "--scene", "timeChallenge", "--seconds", "8", "--fps", "30",
                         "--prefs", path.join(prefsDir, `${which}.prefs`), "--adkit-base-url", "ftp://127.0.0.1:1",
                         "--native-ads-url", `${base}/${which}/auction`, ...args], kRunSeconds);
}

function at(object, dotted) {
  return dotted.split(".").reduce((value, key) => (value === undefined || value === null ? undefined : value[key]),
                                  object);
}

function show(value) {
  return value === undefined ? "absent" : JSON.stringify(value);
}

// Native 1.2 leaves event types from 500 on to the exchange; the outside definitions list only the
// standard ones, so the ones a request uses from that range are added to the type it is checked
// against. Returns those (events) and the integers in neither range (odd).
function exchangeEvents(native) {
  const events = (Array.isArray(native.eventtrackers) ? native.eventtrackers : []).map(one => one && one.event);
  const odd = events.filter(event => Number.isInteger(event) && event > 4 && event < 500);
  return {events: [...new Set(events.filter(event => Number.isInteger(event) && event >= 500))], odd};
}

// The .ts source of one captured request: the bid request and each impression's native markup.
function typeSource(request, natives) {
  const extra = [...new Set(natives.flatMap(native => exchangeEvents(native).events))];
  const lines = [
    `import type {BidRequest} from "iab-openrtb/v26";`,
    `import type {EventTracker, NativeRequest} from "iab-native/v12";`,
    `type ExchangeEvent = ${extra.length > 0 ? extra.join(" | ") : "never"};`,
    `type Native12Request = Omit<NativeRequest, "eventtrackers"> & {`,
    `  eventtrackers?: (Omit<EventTracker, "event"> & {event: EventTracker["event"] | ExchangeEvent})[];`,
    `};`,
    `export const request: BidRequest = ${JSON.stringify(request, null, 2)};`,
  ];
  natives.forEach((native, index) => {
    lines.push(`export const native${index}: Native12Request = ${JSON.stringify(native, null, 2)};`);
  });
  return `${lines.join("\n")}\n`;
}

// The native markups of a request's impressions (each a JSON string), or a message.
function nativeRequests(request) {
  const imps = Array.isArray(request.imp) ? request.imp : [];
  if (imps.length === 0) return {error: "no imp"};
  const natives = [];
  for (const imp of imps) {
    const markup = imp && imp.native && imp.native.request;
    if (typeof markup !== "string") return {error: `imp ${imp && imp.id} has no native.request string`};
    try {
      natives.push(JSON.parse(markup));
    } catch (error) {
      return {error: `imp ${imp.id}: native.request is no JSON: ${error.message}`};
    }
  }
  return {natives};
}

// Runs tsc once on the files; resolves with the diagnostics by file name.
async function typeCheck(files) {
  const tsc = path.join(typesDir, "node_modules", "typescript", "bin", "tsc");
  const {code, output} = await run(process.execPath, [
    tsc, "--strict", "--noEmit", "--pretty", "false", "--target", "es2022", "--module", "nodenext",
    "--moduleResolution", "nodenext", ...files], kTscSeconds);
  const byFile = new Map(files.map(file => [file, []]));
  let unplaced = "";
  for (const line of output.split("\n").filter(Boolean)) {
    const found = /^(.+?)\(\d+,\d+\): /.exec(line);
    const file = found && path.resolve(found[1]);
    if (file && byFile.has(file)) {
      byFile.get(file).push(line.slice(found[1].length));
    } else if (!/^\s/.test(line)) {
      unplaced += `${line}\n`;
    }
  }
  return {code, byFile, unplaced};
}

// Copies of a captured request, each with one field of the wrong type or value: the type check must
// reject every one.
const kTampered = [
  {name: "regs.gpp_sid as a string", change: (request) => (request.regs.gpp_sid = "2,6")},
  {name: "device.lmt 2", change: (request) => (request.device.lmt = 2)},
  {name: "an unknown member of regs", change: (request) => (request.regs.gdpr_applies = 1)},
  {name: "a title's len as a string", change: (request, native) => (native.assets[0].title.len = "90")},
  {name: "an event tracker of type 7", change: (request, native) => (native.eventtrackers[0].event = 7)},
];

async function main() {
  const started = Date.now();
  const checkDir = path.join(typesDir, "typecheck");
  rmSync(checkDir, {recursive: true, force: true});
  mkdirSync(checkDir, {recursive: true});
  mkdirSync(outDir, {recursive: true});
  for (const old of readdirSync(outDir).filter(name => name.startsWith("typecheck-"))) rmSync(path.join(outDir, old));
  const prefsDir = mkdtempSync(path.join(os.tmpdir(), "interop-typecheck-"));
  const {server, bodies} = await startCaptureServer();
  const base = `http://127.0.0.1:${server.address().port}`;
  const files = [];
  const captured = new Map();
  try {
    const runs = await Promise.all(kCases.map(one => runGame(base, one.name, one.args, prefsDir)));
    kCases.forEach((one, index) => {
      const {code, output} = runs[index];
      writeFileSync(path.join(outDir, `typecheck-${one.name}.log`), output);
      const sent = bodies.get(one.name) ?? [];
      record(`${one.name}: the game ran and sent a native bid request`, code === 0 && sent.length > 0,
             `exit ${code}, ${sent.length} request(s)`);
      const requests = [];
      sent.forEach((body, number) => {
        writeFileSync(path.join(outDir, `typecheck-${one.name}-${number}.json`), body);
        try {
          requests.push(JSON.parse(body));
        } catch (error) {
          record(`${one.name}: request ${number} is JSON`, false, error.message);
        }
      });
      captured.set(one.name, requests);
      requests.forEach((request, number) => {
        const {natives, error} = nativeRequests(request);
        record(`${one.name}: request ${number} carries native markup in each imp`, !error, error);
        if (error) return;
        const odd = natives.flatMap(native => exchangeEvents(native).odd);
        record(`${one.name}: request ${number}'s event trackers are of Native 1.2's types or the exchange's (500 on)`,
               odd.length === 0, odd.length > 0 ? `events ${odd.join(", ")}` : "");
        const file = path.join(checkDir, `${one.name}-${number}.ts`);
        writeFileSync(file, typeSource(request, natives));
        files.push({file, name: `${one.name}: request ${number}`});
      });
    });
  } finally {
    server.close();
    rmSync(prefsDir, {recursive: true, force: true});
  }

  const control = captured.get("privacy")?.[0];
  const controlNatives = control && nativeRequests(control).natives;
  const tamperedFiles = [];
  if (controlNatives) {
    kTampered.forEach((one, index) => {
      const request = structuredClone(control);
      const native = structuredClone(controlNatives[0]);
      one.change(request, native);
      const file = path.join(checkDir, `tampered-${index}.ts`);
      writeFileSync(file, typeSource(request, [native]));
      tamperedFiles.push({file, name: one.name});
    });
  } else {
    record("tampered requests are written", false, "no request of the privacy case to tamper with");
  }

  const all = [...files, ...tamperedFiles].map(one => one.file);
  if (all.length > 0) {
    const {code, byFile, unplaced} = await typeCheck(all);
    record("tsc ran and reported on the files alone", code !== null && unplaced === "", unplaced.trim().slice(0, 300));
    for (const {file, name} of files) {
      const errors = byFile.get(file);
      record(`${name} is an OpenRTB 2.6 BidRequest and its markup a Native 1.2 NativeRequest (tsc --strict)`,
             errors.length === 0, errors.length > 0 ? `${path.relative(typesDir, file)}${errors.slice(0, 4).join("; ")}` : "");
    }
    for (const {file, name} of tamperedFiles) {
      record(`a request with ${name} fails tsc`, byFile.get(file).length > 0, path.relative(typesDir, file));
    }
  }

  for (const one of kCases) {
    const requests = captured.get(one.name) ?? [];
    for (const [number, request] of requests.entries()) {
      const wrong = one.expect.filter(([dotted, value]) => JSON.stringify(at(request, dotted)) !== JSON.stringify(value))
                        .map(([dotted, value]) => `${dotted} ${show(at(request, dotted))}, wanted ${show(value)}`);
      record(`${one.name}: request ${number} has the privacy signals where OpenRTB 2.6 puts them`, wrong.length === 0,
             wrong.join("; "));
      const ifa = at(request, "device.ifa");
      const ifaOk = one.ifa ? typeof ifa === "string" && ifa.length > 0 : ifa === undefined;
      record(`${one.name}: request ${number} ${one.ifa ? "has" : "has no"} device.ifa`, ifaOk, `device.ifa ${show(ifa)}`);
    }
  }

  const failed = results.filter(one => !one.ok).length;
  console.log(`interop: typecheck ${((Date.now() - started) / 1000).toFixed(1)} s; the requests and the game's logs ` +
              `are ${path.join(outDir, "typecheck-*")}, the .ts files ${checkDir}`);
  console.log(`typecheck: ${results.length - failed} passed, ${failed} failed`);
  process.exit(failed > 0 ? 1 : 0);
}

main();
