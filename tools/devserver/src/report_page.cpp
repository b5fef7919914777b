#include "tools/devserver/report_page.hpp"

#include <utility>

namespace devserver {

namespace {

// The whole page. Charts are SVG written as HTML text, so the page names no namespace or other
// address; each table cell carries its raw figure in data-value beside the shown text.
constexpr const char* kPageHtml = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>adkit-devserver report</title>
<style>
body { font: 14px/1.4 system-ui, sans-serif; margin: 24px; color: #1d2330; background: #f4f6fa; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 28px 0 8px; }
#status { color: #5a6475; margin: 0; }
#status.error { color: #b3261e; }
.charts { display: flex; flex-wrap: wrap; align-items: flex-start; gap: 12px; margin-bottom: 10px; }
figure { margin: 0; padding: 8px 10px; background: #fff; border: 1px solid #dde2ec; }
figcaption { font-size: 12px; color: #5a6475; margin-bottom: 4px; }
svg text { font-size: 11px; fill: #1d2330; }
table { border-collapse: collapse; background: #fff; border: 1px solid #dde2ec; }
th, td { padding: 4px 12px; text-align: right; white-space: nowrap; border-bottom: 1px solid #e8ebf2; }
th:first-child, td:first-child { text-align: left; }
th { background: #e9edf5; font-weight: 600; }
.none { color: #8a93a3; }
</style>
</head>
<body>
<h1>Ad report</h1>
<p id="status">Waiting for the first figures...</p>
<section id="adUnits"><h2>Native ad units</h2><div class="charts"></div><table></table></section>
<section id="seats"><h2>Bidder seats</h2><div class="charts"></div><table></table></section>
<script>
"use strict";
const kPollMs = 1500;
const kHistory = 120;  // samples kept for the line charts: three minutes
const columns = [
  {field: "requests", title: "Requests", text: String},
  {field: "fills", title: "Fills", text: String},
  {field: "fillRate", title: "Fill rate", text: v => (v * 100).toFixed(1) + " %"},
  {field: "impressions", title: "Impressions", text: String},
  {field: "clicks", title: "Clicks", text: String},
  {field: "revenue", title: "Revenue (USD)", text: v => v.toFixed(4)},
  {field: "secondsInView", title: "Time in view (s)", text: v => v.toFixed(1)},
];
const columnOf = Object.fromEntries(columns.map(c => [c.field, c]));
const history = {adUnits: [], seats: []};
let polls = 0;

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, c => "&#" + c.charCodeAt(0) + ";");
}

function rowsOf(figures) {
  return Object.entries(figures || {}).map(([id, counts]) => {
    const row = Object.assign({id}, counts);
    if (row.requests > 0) row.fillRate = row.fills / row.requests;
    return row;
  });
}

function renderTable(table, section, rows) {
  const head = "<tr><th>" + (section === "seats" ? "Seat" : "Ad unit") + "</th>" +
      columns.map(c => "<th>" + escapeHtml(c.title) + "</th>").join("") + "</tr>";
  table.innerHTML = "<thead>" + head + "</thead><tbody></tbody>";
  const body = table.tBodies[0];
  if (rows.length === 0) {
    const cell = body.insertRow().insertCell();
    cell.colSpan = columns.length + 1;
    cell.className = "none";
    cell.textContent = "None configured.";
    return;
  }
  for (const row of rows) {
    const line = body.insertRow();
    line.insertCell().textContent = row.id;
    for (const column of columns) {
      const cell = line.insertCell();
      const value = row[column.field];
      cell.dataset.table = section;
      cell.dataset.row = row.id;
      cell.dataset.field = column.field;
      if (typeof value === "number") {
        cell.dataset.value = String(value);
        cell.textContent = column.text(value);
      } else {
        cell.className = "none";
        cell.textContent = "-";
      }
    }
  }
}

function barChart(title, rows, field) {
  const column = columnOf[field];
  const values = rows.map(r => (typeof r[field] === "number" ? r[field] : 0));
  const top = Math.max(0, ...values) || 1;
  const labelWidth = 170, barWidth = 170, rowHeight = 18;
  const width = labelWidth + barWidth + 70, height = Math.max(1, rows.length) * rowHeight + 4;
  let svg = '<svg width="' + width + '" height="' + height + '" role="img" aria-label="' + escapeHtml(title) + '">';
  rows.forEach((row, i) => {
    const y = i * rowHeight + 2;
    const length = Math.round(barWidth * values[i] / top);
    const label = row.id.length > 26 ? row.id.slice(0, 25) + "~" : row.id;
    svg += '<text x="0" y="' + (y + 12) + '">' + escapeHtml(label) + "</text>" +
        '<rect x="' + labelWidth + '" y="' + (y + 3) + '" width="' + Math.max(1, length) + '" height="' +
        (rowHeight - 6) + '" fill="#2f6fde"></rect>' + '<text x="' + (labelWidth + length + 4) + '" y="' + (y + 12) +
        '">' + escapeHtml(typeof row[field] === "number" ? column.text(row[field]) : "-") + "</text>";
  });
  return "<figure><figcaption>" + escapeHtml(title) + "</figcaption>" + svg + "</svg></figure>";
}

function lineChart(title, samples) {
  const width = 300, height = 80;
  const top = Math.max(1, ...samples);
  const step = width / (kHistory - 1);
  const points = samples.map((v, i) => (i * step).toFixed(1) + "," + (height - 2 - (height - 14) * v / top).toFixed(1));
  return "<figure><figcaption>" + escapeHtml(title) + "</figcaption>" +
      '<svg width="' + width + '" height="' + height + '" role="img" aria-label="' + escapeHtml(title) + '">' +
      '<line x1="0" y1="' + (height - 1) + '" x2="' + width + '" y2="' + (height - 1) + '" stroke="#c5ccd9"></line>' +
      '<polyline points="' + points.join(" ") + '" fill="none" stroke="#1f8f5f" stroke-width="2"></polyline>' +
      '<text x="4" y="11">' + escapeHtml(String(samples[samples.length - 1] || 0)) + "</text></svg></figure>";
}

function renderSection(section, figures) {
  const rows = rowsOf(figures);
  const samples = history[section];
  samples.push(rows.reduce((sum, r) => sum + (r.impressions || 0), 0));
  if (samples.length > kHistory) samples.shift();
  const element = document.getElementById(section);
  element.querySelector(".charts").innerHTML = rows.length === 0 ? "" :
      barChart("Fill rate", rows, "fillRate") + barChart("Revenue (USD)", rows, "revenue") +
      lineChart("Impressions, all " + (section === "seats" ? "seats" : "units") + ", over time", samples);
  renderTable(element.querySelector("table"), section, rows);
}

function showStatus(text, failed) {
  const status = document.getElementById("status");
  status.textContent = text;
  status.className = failed ? "error" : "";
}

async function poll() {
  try {
    const reply = await fetch("report/data", {cache: "no-store"});
    if (!reply.ok) throw new Error("status " + reply.status);
    const data = await reply.json();
    renderSection("adUnits", data.adUnits);
    renderSection("seats", data.seats);
    polls += 1;
    document.body.dataset.polls = String(polls);
    showStatus("Updated " + new Date().toLocaleTimeString() + "; refreshed every " + kPollMs / 1000 + " s.", false);
  } catch (error) {
    showStatus("The server does not answer (" + error.message + "); trying again.", true);
  }
  setTimeout(poll, kPollMs);
}
poll();
</script>
</body>
</html>
)html";

}  // namespace

void ReportPage::mount(Routes& routes) {
    routes.get(kReportPagePath,
               [](const Request&, Response& response) { response.set_content(kPageHtml, "text/html; charset=utf-8"); });
    routes.get(kReportDataPath, [this](const Request&, Response& response) { sendJson(response, 200, data()); });
}

ordered_json ReportPage::data() const {
    ordered_json seats = ordered_json::object();
    for (const auto& [seat, counts] : bidder_.seatCounts()) {
        seats[seat] = {{"requests", counts.requests},
                       {"fills", counts.fills},
                       {"impressions", counts.impressions},
                       {"revenue", counts.revenue()}};
    }
    ordered_json units = network_.report().at("adUnits");
    return {{"adUnits", std::move(units)}, {"seats", std::move(seats)}};
}

}  // namespace devserver
