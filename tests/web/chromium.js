// Chromium driven through its DevTools protocol, for the browser test and
// scripts/perf_browser.sh.
//   startChromium(work, width, height): Chromium (CHROMIUM, default
//     chromium) on the display in DISPLAY, its profile in work/profile, a
//     window of width x height; resolves to { browser, endpoint }.
//   new Protocol(socket): send(method, params, sessionId) over the
//     endpoint's WebSocket, answered by a promise; `listeners` hear events.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

function startChromium(work, width = 1000, height = 760) {
    const profile = path.join(work, 'profile');
    fs.mkdirSync(profile, { recursive: true });
    const args = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-default-browser-check', '--password-store=basic', '--force-color-profile=srgb',
        '--disable-features=Translate,MediaRouter', '--window-position=0,0', `--window-size=${width},${height}`,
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

module.exports = { startChromium, Protocol };
