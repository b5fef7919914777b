// One auction of the header-bidding client against the dev server, chosen by ?case=, with the dev
// server's address in ?server=. The outcome goes into #result as JSON: {case, checks: [{name, ok,
// detail}], log}, for the driver to read from the dumped page.
"use strict";
const params = new URLSearchParams(location.search);
const server = params.get("server");
const which = params.get("case");
const result = {case: which, checks: [], log: []};
let finished = false;

function check(name, ok, detail) {
  result.checks.push({name, ok: Boolean(ok), detail: detail || ""});
}

function finish() {
  if (finished) return;
  finished = true;
  document.getElementById("result").textContent = JSON.stringify(result);
}

function delay(ms) {
  return new Promise(resolve => setTimeout(resolve, ms));
}

// Waits until test() gives a value, at most ms; undefined when it never does.
async function waitFor(test, ms) {
  for (let waited = 0; waited <= ms; waited += 50) {
    const value = test();
    if (value) return value;
    await delay(50);
  }
  return undefined;
}

// Every document of the window and of the frames in it that this page may read.
function documentsOf(win) {
  const documents = [];
  try {
    documents.push(win.document);
    for (const frame of win.document.querySelectorAll("iframe")) {
      if (frame.contentWindow) documents.push(...documentsOf(frame.contentWindow));
    }
  } catch (error) {
    result.log.push("frame not readable: " + error.message);
  }
  return documents;
}

function bannerUnit(code, width, height, bidders) {
  return {
    code,
    mediaTypes: {banner: {sizes: [[width, height]]}},
    bids: bidders.map(bidder => ({bidder, params: {}})),
  };
}

const kConfiguredSeats = ["demo-seat-1", "demo-seat-2"];  // the example configuration's 728x90 seats
const kNamedSeats = ["interop-alpha", "interop-beta"];    // seats the configuration doesn't know
const kNativeSeat = "demo-native-seat";
const kNativeUnit = "demo-adunit-300x250";

const cases = {
  // The winning banner bid is rendered: its creative shows in the slot's frame.
  banner: {
    servers: [{path: "/openrtb2/auction", bidders: kConfiguredSeats}],
    adUnits: [bannerUnit("banner-728x90", 728, 90, kConfiguredSeats)],
    async verify(bids) {
      check("banner: the client took a bid", bids.length > 0, `${bids.length} bids`);
      const winner = pbjs.getHighestCpmBids("banner-728x90")[0];
      check("banner: the auction has a winner", winner, winner ? `${winner.bidderCode} at ${winner.cpm}` : "none");
      if (!winner) return;
      const frame = document.createElement("iframe");
      frame.width = "728";
      frame.height = "90";
      document.getElementById("slot").appendChild(frame);
      pbjs.renderAd(frame.contentWindow.document, winner.adId);
      const rendered = await waitFor(() => events.renderSucceeded.includes(winner.adId), 3000);
      check("banner: the client reported the render (adRenderSucceeded)", rendered,
            events.renderFailed.length ? "adRenderFailed: " + events.renderFailed.join("; ") : "");
      check("banner: the client reported the win (bidWon)", events.won.includes(winner.adId), "");
      const image = await waitFor(() => {
        for (const doc of documentsOf(frame.contentWindow)) {
          for (const img of doc.querySelectorAll("img")) {
            if (img.src.startsWith(server + "/bidder/creative/") && img.complete && img.naturalWidth > 0) return img;
          }
        }
        return undefined;
      }, 3000);
      check("banner: the creative's image loaded in the rendered frame", image,
            image ? `${image.src} ${image.naturalWidth}x${image.naturalHeight}` : "no loaded creative image");
      if (image) {
        check("banner: the creative is the slot's size", image.naturalWidth === 728 && image.naturalHeight === 90,
              `${image.naturalWidth}x${image.naturalHeight}`);
      }
    },
  },
  // The native ad unit takes a native bid with the network's assets.
  native: {
    servers: [{path: "/native/openrtb2/auction", bidders: [kNativeSeat]}],
    adUnits: [{
      code: kNativeUnit,
      ortb2Imp: {tagid: kNativeUnit},
      mediaTypes: {native: {ortb: {ver: "1.2", assets: [
        {id: 1, required: 1, title: {len: 90}},
        {id: 2, required: 1, img: {type: 3, wmin: 100, hmin: 50}},
        {id: 3, required: 0, img: {type: 1, wmin: 16, hmin: 16}},
        {id: 4, required: 0, data: {type: 1, len: 40}},
      ]}}},
      bids: [{bidder: kNativeSeat, params: {}}],
    }],
    async verify(bids) {
      const native = bids.filter(bid => bid.mediaType === "native");
      check("native: the client took a native bid", native.length > 0,
            `${bids.length} bids, ${native.length} native`);
      const assets = (native[0] && native[0].native && native[0].native.ortb && native[0].native.ortb.assets) || [];
      const title = assets.find(asset => asset.title);
      const image = assets.find(asset => asset.img && asset.img.type === 3);
      check("native: the bid has the title and main image", title && image,
            JSON.stringify(assets).slice(0, 300));
      if (image) {
        check("native: its main image is on the dev server", image.img.url.startsWith(server + "/native/img/"),
              image.img.url);
      }
    },
  },
  // With the ad server's currency EUR, the bids come in EUR (a bid in another currency would need
  // a conversion rate, and the page gives none).
  currency: {
    servers: [{path: "/openrtb2/auction", bidders: kConfiguredSeats}],
    // The page's own server has no rates file: no rates load, and none are fetched from elsewhere.
    currency: {adServerCurrency: "EUR", conversionRateFile: "/no-rates.json"},
    adUnits: [bannerUnit("banner-eur", 728, 90, kConfiguredSeats)],
    async verify(bids) {
      check("currency: the client took a bid", bids.length > 0, `${bids.length} bids`);
      const others = bids.filter(bid => bid.currency !== "EUR");
      check("currency: every bid is in EUR", bids.length > 0 && others.length === 0,
            bids.map(bid => `${bid.bidderCode} ${bid.cpm} ${bid.currency}`).join(", "));
    },
  },
  // Bidders the request names bid as those seats.
  seats: {
    servers: [{path: "/openrtb2/auction", bidders: kNamedSeats}],
    adUnits: [bannerUnit("banner-300x250", 300, 250, kNamedSeats)],
    async verify(bids) {
      const seats = [...new Set(bids.map(bid => bid.bidderCode))].sort();
      check("seats: every named bidder bid as its own seat", seats.join(",") === kNamedSeats.join(","),
            `seats of the bids taken: [${seats.join(", ")}]`);
    },
  },
};

const events = {won: [], renderSucceeded: [], renderFailed: []};

function run() {
  const chosen = cases[which];
  if (!chosen || !server) {
    check("page: a known case and the server's address", false, `case ${which}, server ${server}`);
    finish();
    return;
  }
  pbjs.onEvent("auctionDebug", e => result.log.push(`${e.type}: ${[].concat(e.arguments || []).join(" ")}`));
  pbjs.onEvent("bidRejected", bid => result.log.push(`bid rejected: ${bid.bidderCode} ${bid.rejectionReason}`));
  pbjs.onEvent("bidWon", bid => events.won.push(bid.adId));
  pbjs.onEvent("adRenderSucceeded", e => events.renderSucceeded.push(e.adId || (e.bid && e.bid.adId)));
  pbjs.onEvent("adRenderFailed", e => events.renderFailed.push(`${e.reason} ${e.message}`));
  const config = {
    debug: false,
    bidderTimeout: 3000,
    userSync: {syncEnabled: false},
    s2sConfig: chosen.servers.map((s, i) => ({
      name: `dev-server-${i}`,
      accountId: "interop-account",
      enabled: true,
      adapter: "prebidServer",
      bidders: s.bidders,
      timeout: 3000,
      endpoint: {p1Consent: server + s.path, noP1Consent: server + s.path},
    })),
  };
  if (chosen.currency) config.currency = chosen.currency;
  pbjs.setConfig(config);
  pbjs.addAdUnits(chosen.adUnits);
  pbjs.requestBids({
    timeout: 3000,
    bidsBackHandler: async () => {
      const bids = chosen.adUnits.flatMap(unit => pbjs.getBidResponsesForAdUnitCode(unit.code).bids);
      try {
        await chosen.verify(bids);
      } catch (error) {
        check(`${which}: the checks ran`, false, String(error && error.stack || error));
      }
      finish();
    },
  });
}

setTimeout(() => {
  check(`${which}: the auction ended in time`, false, "no answer from the client within 8 s");
  finish();
}, 8000);
window.pbjs.que.push(run);
