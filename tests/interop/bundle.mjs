// Bundles the header-bidding client from its npm package without its own build tools: the core
// chunk, the chunks the wanted modules depend on (dist/chunks/dependencies.json, followed to the
// end) and the modules, in one script that loads once and then runs the client's queue.
// Usage: node bundle.mjs PACKAGE_DIR OUT_FILE
import {readFileSync, writeFileSync} from "node:fs";
import path from "node:path";

const kModules = ["prebidServerBidAdapter.js", "currency.js"];

const [packageDir, outFile] = process.argv.slice(2);
if (!packageDir || !outFile) {
  console.error("usage: node bundle.mjs PACKAGE_DIR OUT_FILE");
  process.exit(2);
}
const chunks = path.join(packageDir, "dist", "chunks");
const dependencies = JSON.parse(readFileSync(path.join(chunks, "dependencies.json"), "utf8"));

// Every chunk after the chunks it needs, each once.
const order = [];
const seen = new Set();
function add(chunk) {
  if (seen.has(chunk)) return;
  seen.add(chunk);
  for (const needed of dependencies[chunk] || []) add(needed);
  order.push(chunk);
}
for (const chunk of ["prebid-core.js", ...kModules]) add(chunk);

const body = order.map(chunk => readFileSync(path.join(chunks, chunk), "utf8")).join("\n");
writeFileSync(outFile,
              "if(!window.pbjs||!window.pbjs.libLoaded){(function(){\n" + body + "\n})();pbjs.processQueue();}\n");
console.log(`interop: bundled ${order.length} chunks (${order.join(", ")}) into ${outFile}`);
