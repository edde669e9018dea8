// The game's pace in Chromium: node perf_browser.js URL WORKDIR SCENE SECONDS
// (see perf_browser.sh). Opens the page in a window large enough for the
// scene's whole field, drops the saved game SCENE onto it as a player
// does, lets it run at the speed it loads with (PLAY unless paused, then
// Space), and prints the steps of each whole second, as the status line
// counts them, for SECONDS seconds after a few to settle in; then their
// median.
'use strict';
const fs = require('fs');
const path = require('path');
const WebSocket = require('ws');
const { startChromium, Protocol } = require(path.join(__dirname, '..', 'tests', 'web', 'chromium'));

const [url, work, scene, seconds] = process.argv.slice(2);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
function fail(text) {
    console.error('perf_browser: ' + text);
    process.exit(1);
}

async function main() {
    const { browser, endpoint } = await startChromium(work, 2500, 2150);
    process.on('exit', () => { try { process.kill(-browser.pid, 'SIGKILL'); } catch (e) { /* gone */ } });
    const socket = new WebSocket(endpoint, { perMessageDeflate: false, maxPayload: 64 << 20 });
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    const cdp = new Protocol(socket);
    const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId, flatten: true });
    const call = (method, params) => cdp.send(method, params, sessionId);
    const evaluate = async (expression) => {
        const r = await call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(expression + ': ' + JSON.stringify(r.exceptionDetails));
        return r.result.value;
    };
    await call('Page.enable');
    await call('Emulation.setFocusEmulationEnabled', { enabled: true });
    await call('Page.navigate', { url });
    let title = '';
    for (let i = 0; i < 600 && !title.startsWith('Moraplex v'); ++i) {
        await sleep(100);
        try { title = (await evaluate('document.title')) || ''; } catch (e) { title = ''; }
    }
    if (!title.startsWith('Moraplex v')) fail('the game did not start');

    const bytes = fs.readFileSync(scene).toString('base64');
    await evaluate(`(() => {
        const data = Uint8Array.from(atob(${JSON.stringify(bytes)}), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], ${JSON.stringify(path.basename(scene))}, { type: 'image/png' }));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
    })()`);
    const before = await evaluate('Module.canvas.width');
    let size = null;
    for (let i = 0; i < 100; ++i) {
        await sleep(100);
        size = await evaluate('[Module.canvas.width, Module.canvas.height]');
        if (size[0] !== before) break;
    }
    if (size[0] === before) fail('the dropped scene did not open');
    await evaluate('Module.canvas.focus()');
    await sleep(2500);
    if ((await evaluate('Module._WebStepsPerSecond()')) === 0) {
        for (const type of ['keyDown', 'keyUp'])
            await call('Input.dispatchKeyEvent', { type, key: ' ', code: 'Space', windowsVirtualKeyCode: 32,
                nativeVirtualKeyCode: 32, text: type === 'keyDown' ? ' ' : undefined });
    }
    await sleep(3000);
    const readings = [];
    for (let i = 0; i < Number(seconds); ++i) {
        await sleep(1000);
        readings.push(await evaluate('Module._WebStepsPerSecond()'));
    }
    const sorted = [...readings].sort((a, b) => a - b);
    console.log(`window ${size[0]} x ${size[1]}; steps in each second: ${readings.join(' ')}`);
    console.log(`median ${sorted[Math.floor(sorted.length / 2)]} steps per second`);
    process.exit(0);
}
main().catch((e) => fail(e.stack || String(e)));
