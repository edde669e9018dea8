// The web game played in a real Chromium, driven through its DevTools
// protocol: mouse and keys go through the browser's own input path, and
// screenshots are of the page as the browser shows it.
//   node browser_test.js URL WORKDIR
// Chromium is started here (CHROMIUM, default chromium) on the display in
// DISPLAY; WORKDIR gets its profile, the screenshots and the download.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');
const { startChromium, Protocol } = require('./chromium');

const [url, work, webDir] = process.argv.slice(2);
const FRAME = 40;      // a cell (x, y) is canvas pixel (x + 40, y + 40)
const FIELD = 420;     // the shipped world's playfield, cells on a side
const NEW_BUTTON = { x: 57, y: 20 };   // the first command button (x 44..69)
const SAVE_BUTTON = { x: 87, y: 20 };  // the second (x 74..99)
const LOAD_BUTTON = { x: 117, y: 20 }; // the third (x 104..129)
const EDIT_BUTTON = { x: 147, y: 20 }; // the fourth (x 134..159)
const WORLD = '/home/web_user/.local/share/moraplex/world';  // the player's world in the page
const STAMPS = WORLD + '/stamps';
const PARK = { x: 20, y: 480 };        // the empty strip left of the tools

function fail(text) {
    console.error('FAIL: ' + text);
    process.exit(1);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// --- Pictures ------------------------------------------------------------
// The RGB bytes of a w x h region of a PNG file (ImageMagick decodes).
function rgbOf(file, w, h, x, y) {
    return execFileSync('/usr/bin/convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '+repage',
        '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
}

// Cells of the playfield that differ between two pictures of it: their
// count and mean row.
function changedCells(a, b) {
    let count = 0, rows = 0;
    for (let i = 0; i < FIELD * FIELD; ++i) {
        if (a[3 * i] !== b[3 * i] || a[3 * i + 1] !== b[3 * i + 1] || a[3 * i + 2] !== b[3 * i + 2]) {
            ++count;
            rows += Math.floor(i / FIELD);
        }
    }
    return { count, meanRow: count ? rows / count : 0 };
}

// A saved game of FIELD x FIELD cells of ids 1..n scattered at random: a
// creation no link can hold. An 8-bit PNG, its pixels the ids.
function noiseGame(n) {
    const zlib = require('zlib');
    const chunk = (type, data) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(data.length, 0);
        head.write(type, 4, 'latin1');
        const crc = Buffer.alloc(4);
        crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
        return Buffer.concat([head, data, crc]);
    };
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(FIELD, 0);
    ihdr.writeUInt32BE(FIELD, 4);
    ihdr[8] = 8;   // bits a pixel
    ihdr[9] = 3;   // palette indices
    const palette = Buffer.alloc(256 * 3);
    for (let i = 0; i < palette.length; ++i) palette[i] = (i * 37) & 255;
    const rows = Buffer.alloc(FIELD * (FIELD + 1));
    let seed = 7;
    for (let y = 0; y < FIELD; ++y) {
        for (let x = 0; x < FIELD; ++x) {
            seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
            rows[y * (FIELD + 1) + 1 + x] = 1 + ((seed >>> 16) % n);
        }
    }
    return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('PLTE', palette),
        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// How many cells of each colour a picture of the playfield holds.
function colourCounts(rgb) {
    const counts = new Map();
    for (let i = 0; i < rgb.length; i += 3) {
        const c = (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
        counts.set(c, (counts.get(c) || 0) + 1);
    }
    return counts;
}

// --- A tab of the game ---------------------------------------------------
class Tab {
    constructor(cdp, sessionId, targetId, name) {
        this.cdp = cdp;
        this.sessionId = sessionId;
        this.targetId = targetId;
        this.name = name;
        this.logged = [];
        cdp.listeners.push((m) => {
            if (m.sessionId !== sessionId) return;
            if (m.method === 'Runtime.consoleAPICalled') this.logged.push(m.params.args.map((a) => a.value).join(' '));
            if (m.method === 'Runtime.exceptionThrown') this.logged.push('exception: ' + JSON.stringify(m.params.exceptionDetails));
        });
    }
    // `before` (may be null) is a script run in the page before its own.
    static async open(cdp, url, name, browserContextId, before, wait = true) {
        const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', browserContextId });
        const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
        const tab = new Tab(cdp, sessionId, targetId, name);
        await tab.call('Page.enable');
        await tab.call('Runtime.enable');
        await tab.call('Emulation.setFocusEmulationEnabled', { enabled: true });
        if (before) await tab.call('Page.addScriptToEvaluateOnNewDocument', { source: before });
        await tab.call('Page.navigate', { url });
        if (wait) await tab.started();
        return tab;
    }
    async close() { await this.cdp.send('Target.closeTarget', { targetId: this.targetId }); }
    async text(id) { return this.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`); }
    call(method, params) { return this.cdp.send(method, params, this.sessionId); }
    async evaluate(expression) {
        const r = await this.call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(this.name + ': ' + expression + ': ' + JSON.stringify(r.exceptionDetails));
        return r.result.value;
    }
    log() { return this.logged.join('\n'); }
    // The game runs once its caption is the page's title and its frame ran.
    async started(what = 'the game did not start') {
        let title = '';
        for (let i = 0; i < 600 && !title.startsWith('Moraplex v'); ++i) {
            await sleep(100);
            try { title = (await this.evaluate('document.title')) || ''; } catch (e) { title = ''; }
        }
        if (!title.startsWith('Moraplex v')) fail(`${this.name}: ${what}; page log:\n${this.log()}`);
        await sleep(300);
        this.box = await this.evaluate('(() => { const r = Module.canvas.getBoundingClientRect(); ' +
            'return {x: r.left, y: r.top, w: r.width, h: r.height, cw: Module.canvas.width, ch: Module.canvas.height}; })()');
        this.scale = this.box.w / this.box.cw;
    }
    async reload() {
        await this.evaluate('window.before = 1');
        await this.call('Page.reload');
        await this.afterReload();
    }
    async afterReload() {
        for (let i = 0; i < 100; ++i) {
            await sleep(100);
            let gone = false;
            try { gone = await this.evaluate('typeof window.before === "undefined"'); } catch (e) { /* navigating */ }
            if (gone) break;
        }
        await this.started('the game did not start again after a reload');
    }
    // The playfield's cells as RGB, read from the canvas's own pixels: the
    // same at any scale the page shows it.
    async cells() {
        const data = await this.evaluate(`(() => {
            const d = Module.canvas.getContext('2d').getImageData(${FRAME}, ${FRAME}, ${FIELD}, ${FIELD}).data;
            const out = new Uint8Array(${FIELD * FIELD * 3});
            for (let i = 0, j = 0; i < d.length; i += 4) { out[j++] = d[i]; out[j++] = d[i + 1]; out[j++] = d[i + 2]; }
            let s = '';
            for (let i = 0; i < out.length; i += 8192) s += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
            return btoa(s);
        })()`);
        return Buffer.from(data, 'base64');
    }
    // A point of the game's window (canvas pixels) on the page.
    at(p) { return { x: this.box.x + p.x * this.scale, y: this.box.y + p.y * this.scale }; }
    mouse(type, p, buttons) {
        const { x, y } = this.at(p);
        return this.call('Input.dispatchMouseEvent', {
            type, x, y, button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1 });
    }
    async park() { await this.mouse('mouseMoved', PARK, 0); await sleep(300); }
    async click(p) {
        await this.mouse('mouseMoved', p, 0);
        await this.mouse('mousePressed', p, 1);
        await sleep(150);
        await this.mouse('mouseReleased', p, 0);
    }
    async drag(from, to) {
        await this.mouse('mouseMoved', from, 0);
        await this.mouse('mousePressed', from, 1);
        for (let i = 1; i <= 5; ++i) {
            await sleep(40);
            await this.mouse('mouseMoved', { x: from.x + (to.x - from.x) * i / 5, y: from.y + (to.y - from.y) * i / 5 }, 1);
        }
        await sleep(100);
        await this.mouse('mouseReleased', to, 0);
    }
    async key(key, code, keyCode, text, modifiers = 0) {
        for (const type of ['keyDown', 'keyUp']) {
            await this.call('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode,
                nativeVirtualKeyCode: keyCode, modifiers, text: type === 'keyDown' ? text : undefined });
        }
    }
    space() { return this.key(' ', 'Space', 32, ' '); }
    // Space if the game runs (its cells still change), so that it stands.
    async pause() {
        for (let tries = 0; tries < 3; ++tries) {
            const a = await this.cells();
            await sleep(400);
            if (changedCells(a, await this.cells()).count === 0) return;
            await this.focusGame();
            await this.space();
            await sleep(300);
        }
        fail(this.name + ': the game would not pause');
    }
    async focusGame() { await this.evaluate('Module.canvas.focus()'); }
    async files(folder) {
        return this.evaluate(`(() => { try { return FS.readdir(${JSON.stringify(folder)})` +
            `.filter((n) => n !== '.' && n !== '..'); } catch (e) { return []; } })()`);
    }
    // A stamp as a player saves one: S, then a drag over the playfield.
    // Returns the stamps then in the folder.
    async saveStamp(corner) {
        const before = (await this.files(STAMPS)).length;
        await this.focusGame();
        await this.key('s', 'KeyS', 83, 's');
        await sleep(100);
        await this.drag({ x: FRAME + corner, y: FRAME + corner }, { x: FRAME + corner + 40, y: FRAME + corner + 30 });
        let now = [];
        for (let i = 0; i < 30 && now.length <= before; ++i) {
            await sleep(100);
            now = await this.files(STAMPS);
        }
        return now;
    }
}

async function main() {
    const { browser, endpoint } = await startChromium(work);
    const ending = () => { try { process.kill(-browser.pid, 'SIGKILL'); } catch (e) { /* gone */ } };
    process.on('exit', ending);
    const socket = new WebSocket(endpoint, { perMessageDeflate: false, maxPayload: 256 << 20 });
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    const cdp = new Protocol(socket);

    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads, { recursive: true });
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const tab = await Tab.open(cdp, url, 'tab A');
    if (tab.box.cw < FIELD + FRAME || tab.box.w < tab.box.cw * 0.5) fail('canvas: ' + JSON.stringify(tab.box));

    // --- Playing: a press paints, what is painted falls, Space pauses -------
    await tab.focusGame();
    await tab.park();
    const empty = await tab.cells();
    const at = { x: FRAME + 210, y: FRAME + 60 };
    await tab.mouse('mouseMoved', at, 0);
    await tab.mouse('mousePressed', at, 1);
    await sleep(250);
    await tab.mouse('mouseReleased', at, 0);
    await tab.park();
    const painted = await tab.cells();
    const first = changedCells(empty, painted);
    if (first.count < 50) fail(`the press painted ${first.count} cells`);
    let later = first;
    for (let i = 0; i < 60 && !(later.meanRow > first.meanRow + 5); ++i) {
        await sleep(100);
        later = changedCells(empty, await tab.cells());
    }
    if (!(later.meanRow > first.meanRow + 5))
        fail(`what was painted did not fall: mean row ${first.meanRow.toFixed(1)} then ${later.meanRow.toFixed(1)}`);
    console.log(`painted ${first.count} cells around row ${first.meanRow.toFixed(1)}; ` +
        `seen falling to row ${later.meanRow.toFixed(1)}`);

    await tab.space();
    await sleep(300);
    const paused = await tab.cells();
    await sleep(800);
    const still = changedCells(paused, await tab.cells());
    if (still.count !== 0) fail(`after Space ${still.count} cells still changed`);

    // Ctrl+Z is the game's while it has the focus: it takes back a stroke.
    await tab.click({ x: FRAME + 100, y: FRAME + 300 });
    await tab.park();
    if (changedCells(paused, await tab.cells()).count < 50) fail('a click while paused painted nothing');
    // As a player types it: Control held, Z, Control let go.
    const control = (type) => tab.call('Input.dispatchKeyEvent', { type, key: 'Control', code: 'ControlLeft',
        windowsVirtualKeyCode: 17, nativeVirtualKeyCode: 17, modifiers: type === 'keyDown' ? 2 : 0 });
    await control('keyDown');
    await tab.key('z', 'KeyZ', 90, undefined, 2);
    await control('keyUp');
    let undone = null;
    for (let i = 0; i < 20; ++i) {
        await sleep(100);
        undone = changedCells(paused, await tab.cells());
        if (undone.count === 0) break;
    }
    if (undone.count !== 0) fail(`after Ctrl+Z ${undone.count} cells still differ from before the stroke`);

    // --- SAVE: a PNG download of exactly the cells shown --------------------
    const done = new Promise((resolve) => cdp.listeners.push((m) => {
        if (m.method === 'Browser.downloadProgress' && m.params.state === 'completed') resolve(m.params);
    }));
    await tab.click(SAVE_BUTTON);
    const finished = await Promise.race([done, sleep(20000).then(() => null)]);
    if (!finished) fail('SAVE gave no download; page log:\n' + tab.log());
    const saved = fs.readdirSync(downloads).filter((f) => f.endsWith('.png'));
    if (saved.length !== 1) fail('downloads: ' + fs.readdirSync(downloads).join(', '));
    const savedFile = path.join(downloads, saved[0]);
    const size = execFileSync('/usr/bin/identify', ['-format', '%w %h', savedFile]).toString();
    if (size !== `${FIELD} ${FIELD}`) fail(`the saved picture is ${size}`);
    const savedCells = rgbOf(savedFile, FIELD, FIELD, 0, 0);
    const differ = changedCells(paused, savedCells);
    if (differ.count !== 0) fail(`${differ.count} cells of the saved game differ from what was shown`);
    console.log(`saved ${saved[0]}: its ${FIELD * FIELD} cells are the ones shown`);

    // --- LOAD through the browser's file picker brings the cells back ------
    await tab.space();
    await sleep(1000);
    await tab.space();
    await sleep(300);
    if (changedCells(savedCells, await tab.cells()).count === 0) fail('the game did not run on after a second Space');
    await tab.call('Page.setInterceptFileChooserDialog', { enabled: true });
    const chooser = new Promise((resolve) => cdp.listeners.push((m) => {
        if (m.method === 'Page.fileChooserOpened' && m.sessionId === tab.sessionId) resolve(m.params);
    }));
    await tab.click(LOAD_BUTTON);
    const opened = await Promise.race([chooser, sleep(20000).then(() => null)]);
    if (!opened) fail('LOAD opened no file picker');
    await tab.call('DOM.setFileInputFiles', { files: [savedFile], backendNodeId: opened.backendNodeId });
    await tab.call('Page.setInterceptFileChooserDialog', { enabled: false });
    await tab.park();
    let loaded = null;
    for (let i = 0; i < 50; ++i) {
        await sleep(100);
        loaded = changedCells(savedCells, await tab.cells());
        if (loaded.count === 0) break;
    }
    if (loaded.count !== 0) fail(`after LOAD ${loaded.count} cells differ from the saved game`);
    console.log('LOAD through the file picker brought the saved cells back');

    // --- The page's list of the player's files: the saved game, to open -----
    await tab.evaluate('(() => { const d = document.getElementById("files"); d.open = true; ' +
        'd.dispatchEvent(new Event("toggle")); })()');
    await sleep(200);
    const listed = await tab.evaluate('document.getElementById("files-games").textContent');
    if (!listed.includes(saved[0])) fail('the list of saved games shows: ' + listed);
    await tab.space();  // runs again: the cells move away from the saved ones
    await sleep(800);
    await tab.space();
    await sleep(300);
    if (changedCells(savedCells, await tab.cells()).count === 0) fail('the game did not run on after Space');
    await tab.evaluate(`Array.from(document.querySelectorAll('#files-games li')).find((li) => ` +
        `li.textContent.includes(${JSON.stringify(saved[0])})).querySelector('button').click()`);
    let reopened = null;
    for (let i = 0; i < 30; ++i) {
        await sleep(100);
        reopened = changedCells(savedCells, await tab.cells());
        if (reopened.count === 0) break;
    }
    if (reopened.count !== 0) fail(`the list's Open left ${reopened.count} cells unlike the saved game`);
    console.log('the page lists the saved game, and its Open loads it');

    // A saved game dropped onto the page opens in the game.
    await tab.space();
    await sleep(800);
    await tab.space();
    await sleep(300);
    const bytes = fs.readFileSync(savedFile).toString('base64');
    await tab.evaluate(`(() => {
        const data = Uint8Array.from(atob(${JSON.stringify(bytes)}), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], 'dropped.png', { type: 'image/png' }));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
    })()`);
    let dropped = null;
    for (let i = 0; i < 30; ++i) {
        await sleep(100);
        dropped = changedCells(savedCells, await tab.cells());
        if (dropped.count === 0) break;
    }
    if (dropped.count !== 0) fail(`the dropped saved game left ${dropped.count} cells unlike it`);
    console.log('a saved game dropped onto the page opens');

    // A download that fails says so on the page.
    await tab.evaluate('Module.download("/no/such/file.png", "file.png")');
    if (!/Couldn't download file\.png/.test(await tab.text('messages'))) fail('a failed download said nothing');

    // --- EDIT, help and zoom answer on the page ------------------------------
    await tab.click(EDIT_BUTTON);
    await tab.park();
    const message = await tab.evaluate('document.getElementById("messages").textContent');
    if (!/desktop/.test(message)) fail('EDIT showed no message on the page: "' + message + '"');

    // F1 and the Help button open the one help box, which tells of the
    // browser's game.
    await tab.focusGame();
    await tab.key('F1', 'F1', 112);
    await tab.evaluate('document.getElementById("help").click()');
    await tab.key('F1', 'F1', 112);
    await sleep(500);
    const help = await tab.evaluate('(() => { const b = document.getElementById("help-box"); ' +
        'const r = b.getBoundingClientRect(); return { open: b.classList.contains("open"), text: b.textContent, ' +
        'fits: r.bottom <= innerHeight && r.right <= innerWidth, boxes: document.querySelectorAll("#help-box pre").length }; })()');
    if (!help.open || help.boxes !== 1 || help.text.length < 300) fail('the help: ' + JSON.stringify(help).slice(0, 300));
    if (/recordings\/ folder|as far as the screen has room/.test(help.text)) fail('the help tells of the desktop: ' + help.text);
    if (!/In the browser/.test(help.text) || !help.fits) fail('the help does not fit or tell of the browser');
    await tab.key('Escape', 'Escape', 27);
    if (await tab.evaluate('document.getElementById("help-box").classList.contains("open")')) fail('Esc left the help open');

    // The page's Zoom button (F11) shows the game twice as large, then three
    // times, then fitting the window again.
    const fitted = tab.box.w;
    const widths = [];
    for (let n = 0; n < 3; ++n) {
        await tab.evaluate('document.getElementById("zoom").click()');
        await sleep(300);
        widths.push(await tab.evaluate('Module.canvas.getBoundingClientRect().width'));
    }
    if (widths[0] !== 2 * tab.box.cw || widths[1] !== 3 * tab.box.cw || widths[2] !== fitted)
        fail(`zoom gave canvas widths ${widths.join(', ')} (fitted ${fitted}); ` +
            await tab.evaluate('Module.canvas.width + " " + Module.canvas.style.width + " " + devicePixelRatio'));

    // --- The browser keeps its keys: F5 reloads -------------------------------
    await tab.focusGame();
    await tab.evaluate('window.before = 1');
    await tab.key('F5', 'F5', 116);
    await tab.afterReload();
    console.log('F5 reloaded the page');

    // The saved game was kept when it was written: after the reload the
    // player's world still holds it.
    const kept = await tab.files(WORLD);
    if (!kept.includes(saved[0])) fail('after a reload the world holds: ' + kept.join(' '));
    console.log('after a reload the player\'s world still holds ' + saved[0]);

    // The font is shipped once: the player's world links to it, and the
    // browser's storage keeps the link, not another copy.
    const font = await tab.evaluate(`new Promise((done) => {
        const link = FS.isLink(FS.lstat(${JSON.stringify(WORLD + '/font.ttf')}).mode);
        const open = indexedDB.open('/home/web_user/.local/share');
        open.onsuccess = () => {
            const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(${JSON.stringify(WORLD + '/font.ttf')});
            get.onsuccess = () => done({ link, kept: get.result ? { link: get.result.link,
                bytes: get.result.contents ? get.result.contents.length : 0 } : null });
        };
        open.onerror = () => done({ link, kept: 'no database' });
    })`);
    if (!font.link || !font.kept || !font.kept.link || font.kept.bytes) fail('the world\'s font: ' + JSON.stringify(font));

    // --- A stamp made half a second before a reload is kept -----------------
    const made = await tab.saveStamp(20);
    if (made.length !== 1) fail('S and a drag made the stamps: ' + made.join(' ') + '\n' + tab.log());
    await sleep(500);
    await tab.reload();
    const afterReload = await tab.files(STAMPS);
    if (afterReload.join() !== made.join()) fail(`a stamp made before a reload: ${made} then ${afterReload}`);
    console.log('a stamp made 0.5 s before a reload is still there');

    // --- Two tabs: neither loses what the other made -------------------------
    const other = await Tab.open(cdp, url, 'tab B');
    await tab.call('Page.bringToFront');
    await sleep(500);
    const both = await tab.saveStamp(100);
    if (both.length !== 2) fail('tab A\'s stamps: ' + both.join(' ') + '; tab B\'s: ' + (await other.files(STAMPS)).join(' ') + '\n' + tab.log());
    await other.call('Page.bringToFront');
    await sleep(6000);  // tab B runs in front, longer than any periodic write would wait
    const seen = await other.files(STAMPS);
    if (seen.sort().join() !== both.sort().join()) fail(`tab B sees the stamps ${seen}, tab A made ${both}`);
    await other.reload();
    await tab.reload();
    for (const t of [tab, other]) {
        const list = (await t.files(STAMPS)).sort();
        if (list.join() !== both.sort().join()) fail(`after both reloaded ${t.name} has the stamps ${list}, not ${both}`);
    }
    console.log('two tabs: the stamp made in one is in both, after both reloaded');
    await other.close();

    // --- A recording (F9 to start and stop) is kept and listed to play -------
    await tab.call('Page.bringToFront');
    await tab.focusGame();
    await tab.key('F9', 'F9', 120);
    await sleep(300);
    await tab.click({ x: FRAME + 300, y: FRAME + 50 });
    await sleep(500);
    await tab.key('F9', 'F9', 120);
    let recordings = [];
    for (let i = 0; i < 30 && !recordings.length; ++i) {
        await sleep(100);
        recordings = (await tab.files(WORLD + '/recordings')).filter((n) => n.endsWith('.mprec'));
    }
    if (recordings.length !== 1) fail('F9 twice left the recordings: ' + recordings.join(' ') + '\n' + await tab.text('messages'));
    await tab.evaluate('(() => { const d = document.getElementById("files"); d.open = false; d.open = true; ' +
        'd.dispatchEvent(new Event("toggle")); })()');
    await sleep(200);
    if (!(await tab.text('files-recordings')).includes(recordings[0])) fail('the list does not show ' + recordings[0]);
    const messagesBefore = await tab.text('messages');
    await tab.evaluate('document.querySelector("#files-recordings li button").click()');
    await sleep(1000);
    const afterPlay = await tab.text('messages');
    if (afterPlay !== messagesBefore && /Couldn't/.test(afterPlay)) fail('Play said: ' + afterPlay);
    await tab.focusGame();
    await tab.key('Escape', 'Escape', 27);  // stops the playback if it still runs
    await sleep(300);
    console.log('a recording is kept, listed and plays from the list');

    // --- Share by link, opened in a fresh profile -----------------------------
    await tab.call('Page.bringToFront');
    await tab.focusGame();
    await tab.pause();  // what is shared is what is shown
    await tab.drag({ x: FRAME + 150, y: FRAME + 200 }, { x: FRAME + 260, y: FRAME + 230 });
    await tab.park();
    const sharedCells = await tab.cells();
    const sharedCount = changedCells(empty, sharedCells).count;
    if (sharedCount < 100) fail(`the drag painted ${sharedCount} cells to share`);
    await tab.key('F8', 'F8', 119);
    let link = '';
    for (let i = 0; i < 30 && !link; ++i) {
        await sleep(100);
        link = await tab.evaluate('(document.getElementById("share-link") || {}).value || ""');
    }
    if (!link.includes('#creation=')) fail('F8 showed no link; page log:\n' + tab.log());
    if (link.length > 32000) fail(`the link is ${link.length} characters`);
    const { browserContextId } = await cdp.send('Target.createBrowserContext');
    const fresh = await Tab.open(cdp, link, 'a fresh profile', browserContextId);
    let note = '';
    for (let i = 0; i < 50 && !/Opened the creation/.test(note); ++i) {
        await sleep(100);
        note = await fresh.evaluate('document.getElementById("messages").textContent');
    }
    if (!/Opened the creation/.test(note)) fail('the link opened no creation: ' + note + '\n' + fresh.log());
    // The receiver's game runs on, so what arrived may have fallen a little:
    // the same cells of each colour must be there.
    const arrived = colourCounts(await fresh.cells());
    const sent = colourCounts(sharedCells);
    let off = 0;
    for (const c of new Set([...sent.keys(), ...arrived.keys()])) off += Math.abs((sent.get(c) || 0) - (arrived.get(c) || 0));
    if (off > sharedCount / 20) fail(`the shared creation arrived with ${off} cells of other colours than the sender's`);
    console.log(`a ${link.length}-character link opened the creation in a fresh profile`);
    await fresh.close();

    // A creation too big for a link says so and offers the download instead.
    const noise = noiseGame(12).toString('base64');
    await tab.pause();  // the noise stays noise
    await tab.evaluate(`(() => {
        const data = Uint8Array.from(atob(${JSON.stringify(noise)}), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], 'noise.png', { type: 'image/png' }));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
    })()`);
    await sleep(1000);
    const noisy = colourCounts(await tab.cells());
    if (noisy.size < 8) fail('the dropped noise shows ' + noisy.size + ' colours; ' + await tab.text('messages'));
    await tab.focusGame();
    const downloadsBefore = fs.readdirSync(downloads).length;
    await tab.key('F8', 'F8', 119);
    let big = '';
    for (let i = 0; i < 30 && !/too big for a link/.test(big); ++i) {
        await sleep(100);
        big = await tab.evaluate('(document.getElementById("share-box") || {}).textContent || ""');
    }
    if (!/too big for a link/.test(big)) fail('a creation of noise gave: ' + big.slice(0, 300) + '\n' + await tab.text('messages'));
    await tab.evaluate('Array.from(document.querySelectorAll("#share-box button")).find((b) => b.textContent === "Download").click()');
    for (let i = 0; i < 50 && fs.readdirSync(downloads).filter((f) => f.endsWith('.png')).length <= downloadsBefore; ++i) await sleep(100);
    if (fs.readdirSync(downloads).filter((f) => f.endsWith('.png')).length <= downloadsBefore)
        fail('the offered download of a creation too big for a link gave no file');
    console.log('a creation too big for a link says so and downloads instead');

    // --- Storage refused, a page opened from a file: said on the page ------
    const blocked = await cdp.send('Target.createBrowserContext');
    const refused = await Tab.open(cdp, url, 'a tab without storage', blocked.browserContextId,
        'Object.defineProperty(window, "indexedDB", { get() { throw new DOMException("denied", "SecurityError"); } });');
    const notice = await refused.text('notices');
    if (!/not keeping the game's files/.test(notice) || !/gone once the page is closed/.test(notice))
        fail('without storage the page says: "' + notice + '"');
    await refused.close();
    console.log('refused storage is said on the page, and the game plays on');
    if (webDir) {
        const local = await Tab.open(cdp, 'file://' + path.join(webDir, 'index.html'), 'a page from a file', undefined, null, false);
        let said = '';
        for (let i = 0; i < 50 && !/over http/.test(said); ++i) {
            await sleep(100);
            said = await local.text('notices').catch(() => '');
        }
        if (!/over http/.test(said)) fail('a page opened from a file says: "' + said + '"');
        await local.close();
        console.log('a page opened from a file says it must come over http');
    }

    // --- The page fits small and large windows without scrolling ------------
    for (const [w, h] of [[800, 600], [1280, 1024]]) {
        await tab.call('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: 1, mobile: false });
        await sleep(500);
        const fit = await tab.evaluate(`(() => {
            const c = Module.canvas.getBoundingClientRect();
            const reach = ['share', 'help', 'zoom', 'touch-toggle'].every((id) => {
                const r = document.getElementById(id).getBoundingClientRect();
                return r.bottom <= innerHeight && r.right <= innerWidth; });
            return { c: [c.left, c.top, c.right, c.bottom], reach,
                     scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth };
        })()`);
        if (fit.c[2] > w || fit.c[3] > h || fit.c[0] < 0 || fit.c[1] < 0 || fit.scrolls || !fit.reach)
            fail(`at ${w} x ${h}: ${JSON.stringify(fit)}`);
        if (fit.c[2] - fit.c[0] < 0.6 * Math.min(w, h)) fail(`at ${w} x ${h} the game is only ${fit.c[2] - fit.c[0]} wide`);
    }
    await tab.call('Emulation.clearDeviceMetricsOverride');
    console.log('the game fits 800 x 600 and 1280 x 1024 without scrolling');

    // --- Touch: a finger paints with the left button's element ----------------
    await sleep(300);
    await tab.started();
    // From an empty playfield (NEW), the game standing.
    await tab.click(NEW_BUTTON);
    await tab.park();
    await tab.pause();
    await tab.call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const beforeTouch = await tab.cells();
    const finger = tab.at({ x: FRAME + 300, y: FRAME + 100 });
    await tab.call('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: finger.x, y: finger.y }] });
    for (let i = 1; i <= 5; ++i) {
        await sleep(40);
        await tab.call('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: finger.x + 8 * i, y: finger.y }] });
    }
    await tab.call('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(300);
    const touched = changedCells(beforeTouch, await tab.cells());
    if (touched.count < 50) fail(`a finger painted ${touched.count} cells`);
    console.log(`a finger painted ${touched.count} cells`);

    // The page's touch controls: Undo takes the finger's stroke back; with
    // Erase on, a finger empties what it passes over.
    const tap = async (id) => {
        const r = await tab.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(id)}).getBoundingClientRect(); ` +
            'return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()');
        await tab.call('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [r] });
        await tab.call('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await sleep(300);
        // The brush outline stays where the finger left the playfield:
        // move the pointer off it before reading the cells from the picture.
        await tab.park();
    };
    if (!await tab.evaluate('document.getElementById("touch").classList.contains("on")')) await tap('#touch-toggle');
    await tap('#touch button[data-key="undo"]');
    const untouched = changedCells(beforeTouch, await tab.cells());
    if (untouched.count !== 0) fail(`the page's Undo left ${untouched.count} cells of the finger's stroke`);
    const stroke = async () => {
        await tab.call('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: finger.x, y: finger.y }] });
        for (let i = 1; i <= 5; ++i) {
            await sleep(40);
            await tab.call('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: finger.x + 8 * i, y: finger.y }] });
        }
        await tab.call('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await sleep(300);
        // The brush outline stays where the finger left the playfield:
        // move the pointer off it before reading the cells from the picture.
        await tab.park();
    };
    await stroke();
    const repainted = await tab.cells();
    await tap('#erase');
    await stroke();
    const erased = changedCells(beforeTouch, await tab.cells());
    if (changedCells(beforeTouch, repainted).count < 50 || erased.count > 0) {
        fs.writeFileSync(path.join(work, 'erase.png'), Buffer.from((await tab.call('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
        fail(`with Erase on, ${erased.count} painted cells stayed (of ${changedCells(beforeTouch, repainted).count}; ` +
            `rows ${changedCells(beforeTouch, repainted).meanRow} then ${erased.meanRow})`);
    }
    await tap('#erase');
    console.log('the page\'s Undo and Erase work by touch');

    // A phone, upright and on its side: the game shows whole, the page never
    // scrolls sideways, and pinching over the canvas is the game's.
    for (const [w, h] of [[390, 844], [844, 390]]) {
        await tab.call('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: 3, mobile: true });
        await sleep(500);
        const fit = await tab.evaluate(`(() => {
            const c = Module.canvas.getBoundingClientRect();
            return { c: [c.left, c.top, c.right, c.bottom], wide: document.documentElement.scrollWidth > innerWidth,
                     touchAction: getComputedStyle(Module.canvas).touchAction,
                     viewport: !!document.querySelector('meta[name=viewport]') };
        })()`);
        if (fit.c[0] < 0 || fit.c[1] < 0 || fit.c[2] > w || fit.c[3] > h || fit.wide || fit.touchAction !== 'none' || !fit.viewport)
            fail(`a phone of ${w} x ${h}: ${JSON.stringify(fit)}`);
    }
    await tab.call('Emulation.clearDeviceMetricsOverride');
    console.log('the game fits a phone upright and on its side');

    socket.close();
    ending();
    process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));
