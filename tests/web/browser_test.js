// The web game played in a real Chromium, driven through its DevTools
// protocol: mouse and keys go through the browser's own input path, and
// screenshots are of the page as the browser shows it.
//   node browser_test.js URL WORKDIR
// Chromium is started here (CHROMIUM, default chromium) on the display in
// DISPLAY; WORKDIR gets its profile, the screenshots and the download.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');

const [url, work] = process.argv.slice(2);
const FRAME = 40;      // a cell (x, y) is canvas pixel (x + 40, y + 40)
const FIELD = 420;     // the shipped world's playfield, cells on a side
const SAVE_BUTTON = { x: 96, y: 20 };  // the second command button
const LOAD_BUTTON = { x: 132, y: 20 }; // the third
const EDIT_BUTTON = { x: 168, y: 20 }; // the fourth
const WORLD = '/home/web_user/.local/share/moraplex/world';  // the player's world in the page
const PARK = { x: 20, y: 480 };        // the empty strip left of the tools

function fail(text) {
    console.error('FAIL: ' + text);
    process.exit(1);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// --- The browser and its protocol ----------------------------------------
function startChromium() {
    const profile = path.join(work, 'profile');
    fs.mkdirSync(profile, { recursive: true });
    const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-default-browser-check', '--password-store=basic', '--force-color-profile=srgb',
        '--disable-features=Translate,MediaRouter', '--window-position=0,0', '--window-size=1000,760',
        '--user-data-dir=' + profile, '--remote-debugging-port=0', 'about:blank'];
    // In a process group of its own, so that its helpers end with it.
    const browser = spawn(process.env.CHROMIUM || 'chromium', args,
        { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    return new Promise((resolve, reject) => {
        let seen = '';
        browser.stderr.on('data', (chunk) => {
            seen += chunk;
            const m = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
            if (m) resolve({ browser, endpoint: m[1] });
        });
        browser.on('exit', (code) => reject(new Error('chromium ended (' + code + '): ' + seen.slice(-2000))));
        setTimeout(() => reject(new Error('chromium did not start: ' + seen.slice(-2000))), 60000);
    });
}

class Protocol {
    constructor(socket) {
        this.socket = socket;
        this.next = 1;
        this.waiting = new Map();
        this.listeners = [];
        socket.on('message', (data) => {
            const m = JSON.parse(data);
            if (m.id && this.waiting.has(m.id)) {
                const { resolve, reject } = this.waiting.get(m.id);
                this.waiting.delete(m.id);
                if (m.error) reject(new Error(JSON.stringify(m.error)));
                else resolve(m.result);
            } else if (m.method) {
                for (const l of this.listeners) l(m);
            }
        });
    }
    send(method, params = {}, sessionId) {
        const id = this.next++;
        const message = { id, method, params };
        if (sessionId) message.sessionId = sessionId;
        this.socket.send(JSON.stringify(message));
        return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
    }
}

// --- Pictures ------------------------------------------------------------
// The RGB bytes of a w x h region of a PNG file (ImageMagick decodes).
function rgbOf(file, w, h, x, y) {
    return execFileSync('/usr/bin/convert', [file, '-crop', `${w}x${h}+${x}+${y}`, '+repage',
        '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
}

// Cells of the playfield that differ between two shots: their count and
// mean row.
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

async function main() {
    const { browser, endpoint } = await startChromium();
    const ending = () => { try { process.kill(-browser.pid, 'SIGKILL'); } catch (e) { /* gone */ } };
    process.on('exit', ending);
    const socket = new WebSocket(endpoint, { perMessageDeflate: false });
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    const cdp = new Protocol(socket);

    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads, { recursive: true });
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    const { targetInfos } = await cdp.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    if (!page) fail('no page in the browser');
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    const call = (method, params) => cdp.send(method, params, sessionId);
    const evaluate = async (expression) => (await call('Runtime.evaluate', { expression, returnByValue: true })).result.value;
    await call('Page.enable');
    await call('Runtime.enable');
    await call('Emulation.setFocusEmulationEnabled', { enabled: true });
    const logged = [];
    cdp.listeners.push((m) => {
        if (m.method === 'Runtime.consoleAPICalled') logged.push(m.params.args.map((a) => a.value).join(' '));
        if (m.method === 'Runtime.exceptionThrown') logged.push('exception: ' + JSON.stringify(m.params.exceptionDetails));
    });
    await call('Page.navigate', { url });

    // The game runs once its caption is the page's title.
    let title = '';
    for (let i = 0; i < 600 && !title.startsWith('Moraplex v'); ++i) {
        await sleep(100);
        title = (await evaluate('document.title')) || '';
    }
    if (!title.startsWith('Moraplex v')) fail('the game did not start; page log:\n' + logged.join('\n'));
    const box = await evaluate('(() => { const r = Module.canvas.getBoundingClientRect(); ' +
        'return {x: r.left, y: r.top, w: r.width, h: r.height}; })()');
    if (box.w < FIELD + FRAME || box.h < FIELD + FRAME) fail('canvas of ' + box.w + ' x ' + box.h);

    let shots = 0;
    const shot = async (name) => {
        const { data } = await call('Page.captureScreenshot', { format: 'png', fromSurface: true });
        const file = path.join(work, `${++shots}-${name}.png`);
        fs.writeFileSync(file, Buffer.from(data, 'base64'));
        return file;
    };
    const field = (file) => rgbOf(file, FIELD, FIELD, Math.round(box.x) + FRAME, Math.round(box.y) + FRAME);
    const mouse = (type, at, buttons) => call('Input.dispatchMouseEvent', {
        type, x: box.x + at.x, y: box.y + at.y, button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1 });
    const park = async () => { await mouse('mouseMoved', PARK, 0); await sleep(300); };
    const space = async () => {
        for (const type of ['keyDown', 'keyUp']) {
            await call('Input.dispatchKeyEvent', { type, key: ' ', code: 'Space', windowsVirtualKeyCode: 32,
                nativeVirtualKeyCode: 32, text: type === 'keyDown' ? ' ' : undefined });
        }
    };
    // A click as a player makes it, the button held a moment.
    const click = async (at) => {
        await mouse('mouseMoved', at, 0);
        await mouse('mousePressed', at, 1);
        await sleep(150);
        await mouse('mouseReleased', at, 0);
    };

    await park();
    const empty = field(await shot('empty'));

    // A press in the upper playfield paints; a second later what was painted
    // has moved down.
    const at = { x: FRAME + 210, y: FRAME + 60 };
    await mouse('mouseMoved', at, 0);
    await mouse('mousePressed', at, 1);
    await sleep(250);
    await mouse('mouseReleased', at, 0);
    await park();
    const painted = field(await shot('painted'));
    const first = changedCells(empty, painted);
    if (first.count < 50) fail(`the press painted ${first.count} cells`);
    let later = first, moved = null;
    for (let i = 0; i < 60 && !(later.meanRow > first.meanRow + 5); ++i) {
        await sleep(100);
        moved = field(await shot('falling'));
        later = changedCells(empty, moved);
    }
    if (!(later.meanRow > first.meanRow + 5))
        fail(`what was painted did not fall: mean row ${first.meanRow.toFixed(1)} then ${later.meanRow.toFixed(1)}`);
    console.log(`painted ${first.count} cells around row ${first.meanRow.toFixed(1)}; ` +
        `seen falling to row ${later.meanRow.toFixed(1)}`);

    // Space pauses: the playfield then stays as it is.
    await space();
    await sleep(300);
    const paused = await shot('paused');
    await sleep(800);
    const stillFile = await shot('still');
    const still = changedCells(field(paused), field(stillFile));
    if (still.count !== 0) fail(`after Space ${still.count} cells still changed`);

    // SAVE hands the playfield to the browser as a PNG download holding
    // exactly the cells shown.
    const done = new Promise((resolve) => cdp.listeners.push((m) => {
        if (m.method === 'Browser.downloadProgress' && m.params.state === 'completed') resolve(m.params);
    }));
    await click(SAVE_BUTTON);
    const finished = await Promise.race([done, sleep(20000).then(() => null)]);
    if (!finished) fail('SAVE gave no download; page log:\n' + logged.join('\n'));
    const saved = fs.readdirSync(downloads).filter((f) => f.endsWith('.png'));
    if (saved.length !== 1) fail('downloads: ' + fs.readdirSync(downloads).join(', '));
    const savedFile = path.join(downloads, saved[0]);
    const size = execFileSync('/usr/bin/identify', ['-format', '%w %h', savedFile]).toString();
    if (size !== `${FIELD} ${FIELD}`) fail(`the saved picture is ${size}`);
    const cells = rgbOf(savedFile, FIELD, FIELD, 0, 0);
    const differ = changedCells(field(stillFile), cells);
    if (differ.count !== 0) fail(`${differ.count} cells of the saved game differ from what was shown`);
    console.log(`saved ${saved[0]}: its ${FIELD * FIELD} cells are the ones shown`);

    // Running again for a moment changes the playfield; LOAD, given the
    // downloaded file through the browser's file picker, brings back its
    // cells.
    await space();
    await sleep(1000);
    await space();
    await sleep(300);
    const changed = changedCells(cells, field(await shot('moved-on')));
    if (changed.count === 0) fail('the game did not run on after a second Space');
    await call('Page.setInterceptFileChooserDialog', { enabled: true });
    const chooser = new Promise((resolve) => cdp.listeners.push((m) => {
        if (m.method === 'Page.fileChooserOpened') resolve(m.params);
    }));
    await click(LOAD_BUTTON);
    const opened = await Promise.race([chooser, sleep(20000).then(() => null)]);
    if (!opened) fail('LOAD opened no file picker');
    await call('DOM.setFileInputFiles', { files: [savedFile], backendNodeId: opened.backendNodeId });
    await park();
    let loaded = null;
    for (let i = 0; i < 50; ++i) {
        await sleep(100);
        loaded = changedCells(cells, field(await shot('loaded')));
        if (loaded.count === 0) break;
    }
    if (loaded.count !== 0) fail(`after LOAD ${loaded.count} cells differ from the saved game`);
    console.log('LOAD through the file picker brought the saved cells back');

    // EDIT tells on the page that the Element Editor is the desktop game's.
    await click(EDIT_BUTTON);
    await park();
    const message = await evaluate('document.getElementById("messages").textContent');
    if (!/desktop/.test(message)) fail('EDIT showed no message on the page: "' + message + '"');

    // F1 and the page's Help button both show the help on the page.
    const messages = () => evaluate('document.querySelectorAll("#messages .message").length');
    const before = await messages();
    for (const type of ['keyDown', 'keyUp'])
        await call('Input.dispatchKeyEvent', { type, key: 'F1', code: 'F1', windowsVirtualKeyCode: 112, nativeVirtualKeyCode: 112 });
    await evaluate('document.getElementById("help").click()');
    for (let i = 0; i < 30 && await messages() < before + 2; ++i) await sleep(100);
    const helps = await evaluate('Array.from(document.querySelectorAll("#messages .message pre")).map((e) => e.textContent)');
    if (helps.length < before + 2 || helps[0] !== helps[1] || helps[0].length < 100)
        fail('F1 and Help gave: ' + JSON.stringify(helps.slice(0, 2)));

    // The page's Zoom button (F11) zooms the window: the canvas is shown
    // twice as large.
    await evaluate('document.getElementById("zoom").click()');
    let zoomed = 0;
    for (let i = 0; i < 30 && zoomed !== 2 * box.w; ++i) {
        await sleep(100);
        zoomed = await evaluate('Module.canvas.getBoundingClientRect().width');
    }
    if (zoomed !== 2 * box.w) fail(`zoomed, the canvas is ${zoomed} wide, not ${2 * box.w}`);

    // The saved game stays in the browser's storage: after a reload the
    // player's world still holds it.
    await evaluate('Module._WebSyncStorage()');
    for (let i = 0; i < 100 && await evaluate('!!Module.syncing'); ++i) await sleep(100);
    await call('Page.reload');
    title = '';
    await sleep(500);
    for (let i = 0; i < 600 && !title.startsWith('Moraplex v'); ++i) {
        await sleep(100);
        title = (await evaluate('document.title')) || '';
    }
    if (!title.startsWith('Moraplex v')) fail('the game did not start again after a reload');
    const kept = await evaluate(`FS.readdir(${JSON.stringify(WORLD)})`);
    if (!kept.includes(saved[0])) fail('after a reload the world holds: ' + kept.join(' '));
    console.log('after a reload the player\'s world still holds ' + saved[0]);
    socket.close();
    ending();
    process.exit(0);
}

main().catch((e) => fail(e.stack || String(e)));
