// The three browser engines the page's tests run in, behind one small driver interface: Debian's
// Chromium headless (puppeteer-core over CDP), Firefox ESR in a window on a private Xvfb
// (puppeteer-core over WebDriver BiDi: headless, it gets no WebGL here) and WebKitGTK's
// MiniBrowser on that Xvfb (WebKitWebDriver through selenium-webdriver). A page of any of them
// answers the part of puppeteer's Page that the suites use, which WebKitPage below spells out;
// what an engine does its own way (a reduced-motion setting, no WebGL, downloads, the console)
// is an option of launchEngine or a field of what it returns.
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

const engineTitles = { chromium: 'Chromium', firefox: 'Firefox ESR', webkit: 'WebKitGTK' };

// A program CMake found (VARIABLE-NOTFOUND where it found none).
function programPath(variable, what) {
  const path = process.env[variable];
  if (!path || path.endsWith('-NOTFOUND')) throw new Error(`${variable} does not name ${what} (scripts/install-deps web)`);
  return path;
}

// Ends a helper process with the tests, however they end; a leader of its own process group
// (spawned detached) takes its whole group with it.
function endWithTests(child, { group = false } = {}) {
  const end = () => signal(group ? -child.pid : child.pid, 'SIGTERM');
  process.once('exit', end);
  child.once('exit', () => process.off('exit', end));
}

// Sends a signal to a process, or to the group it leads for -pid; one already gone is no matter.
function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

// Whether any process of the group led by pid is still alive.
function groupAlive(pid) {
  try {
    process.kill(-pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Ends a process group and waits until none of it is left: the browser's own helper processes
// (WebKit's web and network processes) outlive a driver that has just been told to end, and go
// on writing into the profile being removed.
async function endGroup(pid) {
  signal(-pid, 'SIGTERM');
  for (let waited = 0; groupAlive(pid); waited += 50) {
    if (waited === 5000) signal(-pid, 'SIGKILL');
    await sleep(50);
  }
}

// A private X server for one test file: Xvfb picks a free display and names it on a pipe once it
// takes connections, so parallel test files never share a screen, a pointer or a focus.
export async function startDisplay() {
  const xvfb = programPath('VELLMAR_XVFB', 'Xvfb');
  const server = spawn(xvfb, ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  endWithTests(server);
  let errors = '';
  server.stderr.on('data', (data) => { errors += data; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', (status) => reject(new Error(`Xvfb ended (${status}) before naming a display: ${errors}`)));
  });
  return {
    display: `:${number}`,
    stop: async () => {
      if (server.exitCode !== null) return;
      const ended = new Promise((resolve) => server.once('exit', resolve));
      server.kill('SIGTERM');
      await ended;
    },
  };
}

// Engine facts the suites check against: whether the engine records a WebM from a canvas, and
// whether touches reach the page (WebKitGTK on an X server without a touch device makes none,
// and builds no TouchEvent from script either).
const facts = {
  chromium: { recordsClips: true, touch: true },
  firefox: { recordsClips: true, touch: true },
  webkit: { recordsClips: false, touch: false },
};

// launchEngine(name, { reducedMotion, webgl }) starts one browser of the engine, in a fresh
// profile, reaching out to no network by itself. reducedMotion: the system's own setting for it;
// webgl false: the engine's way of giving no WebGL. Returns { name, title, version, browser,
// downloads (the folder downloads land in), injectProblemWatch (the page's console errors and
// uncaught exceptions are gathered by a script the test server puts in the page: the engine's
// driver does not report them), recordsClips, touch, close }.
export async function launchEngine(name, options = {}) {
  const launchers = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };
  if (!launchers[name]) throw new Error(`VELLMAR_ENGINE=${name} is none of ${Object.keys(launchers).join(', ')}`);
  const scratch = mkdtempSync(join(tmpdir(), `vellmar-${name}-`));
  const downloads = join(scratch, 'downloads');
  mkdirSync(downloads);
  const launched = await launchers[name](scratch, downloads, options).catch((error) => {
    rmSync(scratch, { recursive: true, force: true });
    throw error;
  });
  return {
    name,
    title: engineTitles[name],
    downloads,
    injectProblemWatch: false,
    ...facts[name],
    ...launched,
    close: async () => {
      try {
        await launched.close();
      } finally {
        rmSync(scratch, { recursive: true, force: true, maxRetries: 5 });
      }
    },
  };
}

// Every console error, uncaught exception and failed request of a puppeteer page, for problems(),
// the console's warnings, the browser's own among them, for warnings(), and its plain messages
// (console.log) for logs().
function watchProblems(page) {
  const problems = [];
  const warnings = [];
  const logs = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    if (/^warn/.test(message.type())) warnings.push(message.text());
    if (message.type() === 'log') logs.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.problems = async () => [...problems];
  page.warnings = async () => [...warnings];
  page.logs = async () => [...logs];
  return page;
}

// wsEndpoint: where DevTools listens, for a tool of its own (Lighthouse, in the benchmark).
function puppeteerBrowser(browser) {
  return { newPage: async () => watchProblems(await browser.newPage()), wsEndpoint: () => browser.wsEndpoint() };
}

// Chromium draws WebGL with SwiftShader; with webgl false it offers none (--disable-3d-apis).
async function launchChromium(scratch, downloads, { reducedMotion = false, webgl = true }) {
  const browser = await puppeteer.launch({
    executablePath: programPath('VELLMAR_CHROMIUM', "Debian's chromium"),
    headless: true,
    userDataDir: join(scratch, 'profile'),
    args: [
      '--no-sandbox', // root in a container has no user namespaces for Chromium's sandbox
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      ...(reducedMotion ? ['--force-prefers-reduced-motion'] : []),
      ...(webgl ? [] : ['--disable-3d-apis']),
    ],
  });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  return { version: (await browser.version()).replace(/^[^/]*\//, ''), browser: puppeteerBrowser(browser),
    close: () => browser.close() };
}

// Firefox in a window on its own Xvfb, where it draws WebGL with Mesa. With webgl false it runs
// headless with no display, as on a machine whose GL it cannot use: it then offers no WebGL.
async function launchFirefox(scratch, downloads, { reducedMotion = false, webgl = true }) {
  const display = webgl ? await startDisplay() : null;
  const environment = { ...process.env };
  delete environment.DISPLAY;
  delete environment.WAYLAND_DISPLAY;
  if (display) environment.DISPLAY = display.display;
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: programPath('VELLMAR_FIREFOX', "Debian's firefox-esr"),
      headless: !webgl,
      userDataDir: join(scratch, 'profile'),
      env: environment,
      extraPrefsFirefox: {
        // Nothing fetched by the browser itself: no updates, telemetry, remote settings or probes.
        'app.update.auto': false,
        'app.update.enabled': false,
        'toolkit.telemetry.enabled': false,
        'toolkit.telemetry.unified': false,
        'toolkit.telemetry.server': '',
        'browser.ping-centre.telemetry': false,
        'network.captive-portal-service.enabled': false,
        'network.connectivity-service.enabled': false,
        'network.dns.disablePrefetch': true,
        'network.prefetch-next': false,
        'browser.region.network.url': '',
        'browser.region.update.enabled': false,
        'services.settings.server': 'data:,',
        'browser.aboutwelcome.enabled': false,
        'extensions.systemAddon.update.enabled': false,
        'media.gmp-gmpopenh264.enabled': false,
        // Downloads go to the test's folder without asking.
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.alwaysOpenPanel': false,
        'browser.download.panel.shown': true,
        // Touch events as on a touch screen, which the X server here does not have.
        'dom.w3c_touch_events.enabled': 1,
        ...(reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {}),
      },
    });
    return {
      version: (await browser.version()).replace(/^[^/]*\//, ''),
      browser: puppeteerBrowser(browser),
      close: async () => {
        await browser.close();
        await display?.stop();
      },
    };
  } catch (error) {
    await display?.stop();
    throw error;
  }
}

// A free TCP port on the loopback, for WebKitWebDriver, which takes a port number only.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// MiniBrowser's GTK settings for the run: its toolbar shrunk (GTK would not make its window
// narrower than the toolbar, wider than a phone), animations off where reduced motion is asked
// for (WebKitGTK's prefers-reduced-motion), and the folder downloads go to.
function writeWebKitSettings(scratch, downloads, reducedMotion) {
  const config = join(scratch, 'config');
  mkdirSync(join(config, 'gtk-3.0'), { recursive: true });
  writeFileSync(join(config, 'gtk-3.0', 'gtk.css'),
    '* { font-size: 1px; min-width: 0; min-height: 0; padding: 0; margin: 0; border-width: 0; }\n');
  writeFileSync(join(config, 'gtk-3.0', 'settings.ini'),
    `[Settings]\ngtk-enable-animations=${reducedMotion ? 'false' : 'true'}\n`);
  writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return config;
}

async function launchWebKit(scratch, downloads, { reducedMotion = false, webgl = true }) {
  const display = await startDisplay();
  const home = join(scratch, 'home');
  const runtime = join(scratch, 'runtime');
  mkdirSync(home);
  mkdirSync(runtime, { mode: 0o700 });
  const environment = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: display.display,
    HOME: home,
    XDG_CONFIG_HOME: writeWebKitSettings(scratch, downloads, reducedMotion),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_RUNTIME_DIR: runtime,
    DBUS_SESSION_BUS_ADDRESS: 'disabled:', // no session bus to start or to find
    NO_AT_BRIDGE: '1',
  };
  const port = await freePort();
  const driverProcess = spawn(programPath('VELLMAR_WEBKIT_DRIVER', "Debian's WebKitWebDriver"), [`--port=${port}`],
    { env: environment, stdio: 'ignore', detached: true });
  endWithTests(driverProcess, { group: true });
  const stop = async () => {
    await endGroup(driverProcess.pid);
    await display.stop();
  };
  try {
    const address = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; ++tries) {
      const ready = await fetch(`${address}/status`).then((response) => response.ok, () => false);
      if (ready) break;
      if (tries === 100 || driverProcess.exitCode !== null) throw new Error('WebKitWebDriver did not start');
      await sleep(50);
    }
    const driver = await new Builder().usingServer(address).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {
        binary: programPath('VELLMAR_MINIBROWSER', "WebKitGTK's MiniBrowser"),
        args: ['--automation', ...(webgl ? [] : ['--enable-webgl=false'])],
      },
    }).build();
    await driver.manage().setTimeouts({ script: 600_000 });
    const browser = new WebKitBrowser(driver, display.display);
    return {
      version: (await driver.getCapabilities()).get('browserVersion'),
      browser,
      injectProblemWatch: true,
      close: async () => {
        await driver.quit().catch(() => {});
        await stop();
      },
    };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The script the test server puts first in each page for an engine whose driver hears no
// console: it keeps the page's console errors, uncaught exceptions and unhandled rejections, and
// the page's own warnings and plain messages (the browser's own do not pass through the page's
// console).
export function problemWatch() {
  const problems = [];
  window.vellmarTestProblems = problems;
  const error = console.error.bind(console);
  console.error = (...args) => {
    problems.push(`console: ${args.map(String).join(' ')}`);
    error(...args);
  };
  const warnings = [];
  window.vellmarTestWarnings = warnings;
  const warn = console.warn.bind(console);
  console.warn = (...args) => {
    warnings.push(args.map(String).join(' '));
    warn(...args);
  };
  const logs = [];
  window.vellmarTestLogs = logs;
  const log = console.log.bind(console);
  console.log = (...args) => {
    logs.push(args.map(String).join(' '));
    log(...args);
  };
  addEventListener('error', (event) => problems.push(`uncaught: ${event.message}`));
  addEventListener('unhandledrejection', (event) => problems.push(`uncaught: ${event.reason}`));
}

// What a selector names in the page, with puppeteer's deep combinator: 'A >>> B' is B inside the
// shadow roots of what A names. Run in the page, from its source.
function deepQuery(selector) {
  let roots = [document];
  let found = [];
  for (const part of selector.split(/\s*>>>\s*/)) {
    found = roots.flatMap((root) => [...root.querySelectorAll(part)]);
    roots = found.map((element) => element.shadowRoot).filter(Boolean);
  }
  return found;
}

// WebDriver's names of the keys the suites press by puppeteer's names.
const webDriverKeys = { Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Space: ' ', Tab: Key.TAB };
const xButtons = { left: '1', middle: '2', right: '3' };

// One MiniBrowser session: its windows are the pages, one in front at a time. Its WebDriver
// presses and lets go of every mouse button as the left one, so the pointer is the X server's own
// (xdotool), and the adapter waits until the page has heard each of its events.
class WebKitBrowser {
  constructor(driver, display) {
    this.driver = driver;
    this.display = display;
    this.idle = null; // the session's first window while no page uses it: closing the last ends the session
    this.pages = new Set();
    this.queue = Promise.resolve();
    this.current = null; // the window handle and frame commands go to
  }

  // Runs body() alone: one WebDriver command sequence at a time.
  serially(body) {
    const run = this.queue.then(body);
    this.queue = run.catch(() => {});
    return run;
  }

  // Runs body(driver) alone, in the given window and frame (a CSS selector of an iframe, or null).
  exclusive(handle, frame, body) {
    return this.serially(async () => {
      if (this.current?.handle !== handle || this.current?.frame !== frame) {
        await this.driver.switchTo().window(handle);
        if (frame) await this.driver.switchTo().frame(await this.driver.findElement(By.css(frame)));
        this.current = { handle, frame };
      }
      return body(this.driver);
    });
  }

  async newPage() {
    const handle = await this.serially(async () => {
      this.current = null;
      if (this.idle === null && this.pages.size === 0) return this.driver.getWindowHandle();
      if (this.idle !== null) {
        const free = this.idle;
        this.idle = null;
        return free;
      }
      // A new window needs a current one to open from; the last may have just closed.
      await this.driver.switchTo().window((await this.driver.getAllWindowHandles())[0]);
      await this.driver.switchTo().newWindow('window');
      return this.driver.getWindowHandle();
    });
    const page = new WebKitPage(this, handle, null);
    this.pages.add(page);
    return page;
  }

  async closePage(page) {
    this.pages.delete(page);
    await this.serially(async () => {
      await this.driver.switchTo().window(page.handle);
      this.current = null;
      if (this.idle === null && this.pages.size === 0) {
        await this.driver.get('about:blank'); // kept: the session ends with its last window
        this.idle = page.handle;
      } else {
        await this.driver.close();
      }
    });
  }

  xdotool(...args) {
    const environment = { ...process.env, DISPLAY: this.display };
    return promisify(execFile)(programPath('VELLMAR_XDOTOOL', 'xdotool'), args, { env: environment });
  }
}

// The part of puppeteer's Page (and Frame) the suites use, over WebDriver: goto, close, evaluate,
// $eval, $$eval, $ (uploadFile, contentFrame), waitForFunction, waitForSelector, click, tap, focus,
// type, keyboard, mouse, touchscreen, setViewport, screenshot, bringToFront; and problems(),
// warnings() and logs().
class WebKitPage {
  constructor(browser, handle, frame, top = null) {
    this.browser = browser;
    this.handle = handle;
    this.frame = frame; // the iframe's selector in the top page, or null for the top page
    this.top = top ?? this;
    this.frames = []; // the top page's frames a test has reached, whose input and problems count too
    this.pointer = null; // where the X pointer is, in screen pixels
    this.windowRect = null; // the window's size for the page's, once set
    this.keyboard = {
      press: (key) => this.#keys([webDriverKeys[key] ?? key]),
      type: (text) => this.#keys([...text]),
    };
    this.mouse = {
      move: (x, y) => this.#moveTo(x, y),
      down: ({ button = 'left' } = {}) => this.#button('mousedown', button),
      up: ({ button = 'left' } = {}) => this.#button('mouseup', button),
      click: async (x, y) => {
        await this.#moveTo(x, y);
        await this.#button('mousedown', 'left');
        await this.#button('mouseup', 'left');
      },
    };
    this.touchscreen = {
      touchStart: () => {
        throw new Error('WebKitGTK on this X server takes no touches');
      },
    };
  }

  #run(body) {
    return this.browser.exclusive(this.handle, this.frame, body);
  }

  // Runs source (a function's text) in the page with the arguments, awaiting what it returns.
  async #call(source, args) {
    const script = `const args = Array.prototype.slice.call(arguments, 0, -1);
      const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${source}).apply(null, args)).then(
        (value) => done({ value: value === undefined ? null : value }),
        (error) => done({ error: error && error.stack ? error + '\\n' + error.stack : String(error) }));`;
    const result = await this.#run((driver) => driver.executeAsyncScript(script, ...args));
    if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  async goto(address) {
    await this.#run((driver) => driver.get(address));
  }

  close() {
    return this.browser.closePage(this);
  }

  evaluate(pageFunction, ...args) {
    return this.#call(pageFunction.toString(), args);
  }

  $eval(selector, pageFunction, ...args) {
    return this.#call(`(selector, ...rest) => {
      const element = (${deepQuery})(selector)[0];
      if (!element) throw new Error('no element matches ' + selector);
      return (${pageFunction})(element, ...rest);
    }`, [selector, ...args]);
  }

  $$eval(selector, pageFunction, ...args) {
    return this.#call(`(selector, ...rest) => (${pageFunction})((${deepQuery})(selector), ...rest)`,
      [selector, ...args]);
  }

  async waitForFunction(pageFunction, { polling = 50, timeout = 30_000 } = {}, ...args) {
    const start = Date.now();
    const truth = `async (...args) => Boolean(await (${pageFunction})(...args))`;
    for (;;) {
      if (await this.#call(truth, args)) return;
      if (timeout && Date.now() - start > timeout) throw new Error(`waitForFunction timed out after ${timeout} ms`);
      await sleep(polling);
    }
  }

  waitForSelector(selector, options = {}) {
    return this.waitForFunction(`(s) => (${deepQuery})(s).length > 0`, options, selector);
  }

  // The WebDriver element a selector names, in the shadow roots its deep combinator reaches too.
  static async element(driver, selector) {
    const element = await driver.executeScript(`return (${deepQuery})(arguments[0])[0] ?? null;`, selector);
    if (!element) throw new Error(`no element matches ${selector}`);
    return element;
  }

  async $(selector) {
    const found = await this.#call(`(s) => (${deepQuery})(s).length > 0`, [selector]);
    if (!found) return null;
    return {
      uploadFile: (path) => this.#run(async (driver) => (await WebKitPage.element(driver, selector)).sendKeys(path)),
      contentFrame: async () => {
        const frame = new WebKitPage(this.browser, this.handle, selector, this.top);
        this.top.frames.push(frame);
        return frame;
      },
    };
  }

  // WebDriver's element click: a left press and release, which this driver gives right. Its check
  // that nothing lies over the element asks the document what is at the point, which names a
  // shadow root's host instead of what lies inside: there the press and release go to the
  // element's middle as actions, which the driver does not check.
  click(selector, { clickCount = 1 } = {}) {
    return this.#run(async (driver) => {
      const element = await WebKitPage.element(driver, selector);
      if (clickCount === 1) {
        try {
          return await element.click();
        } catch (error) {
          if (error.name !== 'ElementClickInterceptedError' || !selector.includes('>>>')) throw error;
        }
      }
      const actions = driver.actions().move({ origin: element });
      for (let i = 0; i < clickCount; ++i) actions.press().release();
      return actions.perform();
    });
  }

  tap(selector) {
    return this.click(selector);
  }

  focus(selector) {
    return this.$eval(selector, (element) => element.focus());
  }

  type(selector, text) {
    return this.#run(async (driver) => (await WebKitPage.element(driver, selector)).sendKeys(text));
  }

  #keys(keys) {
    return this.#run((driver) => {
      const actions = driver.actions();
      for (const key of keys) actions.keyDown(key).keyUp(key);
      return actions.perform();
    });
  }

  // The window's size is the page's plus MiniBrowser's toolbar above it.
  async setViewport({ width, height }) {
    const [outerHeight, innerHeight] = await this.evaluate(() => [outerHeight, innerHeight]);
    this.windowRect = { width, height: height + outerHeight - innerHeight };
    await this.#run((driver) => driver.manage().window().setRect(this.windowRect));
    await this.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
  }

  async screenshot({ path }) {
    writeFileSync(path, Buffer.from(await this.#run((driver) => driver.takeScreenshot()), 'base64'));
  }

  // The other pages' windows go down to their icons (their documents hidden), this one comes back:
  // setting a window's size brings it back from its icon.
  async bringToFront() {
    this.windowRect ??= await this.#run((driver) => driver.manage().window().getRect());
    for (const page of this.browser.pages) {
      if (page === this) continue;
      await this.browser.exclusive(page.handle, null, async (driver) => {
        page.windowRect ??= await driver.manage().window().getRect();
        await driver.manage().window().minimize();
      });
    }
    await this.#run((driver) => driver.manage().window().setRect(this.windowRect));
    await this.waitForFunction(() => document.visibilityState === 'visible');
  }

  async problems() {
    const lists = [];
    for (const page of [this.top, ...this.top.frames]) {
      lists.push(...await page.evaluate(() => window.vellmarTestProblems ?? []));
    }
    return lists;
  }

  warnings() {
    return this.top.evaluate(() => window.vellmarTestWarnings ?? []);
  }

  logs() {
    return this.top.evaluate(() => window.vellmarTestLogs ?? []);
  }

  // How many mouse events each document of the top page has heard, from a listener put there
  // before the first event this adapter sends.
  async #heard(type) {
    let count = 0;
    for (const page of [this.top, ...this.top.frames]) {
      count += await page.evaluate((name) => {
        if (!window.vellmarTestInput) {
          const heard = { mousemove: 0, mousedown: 0, mouseup: 0 };
          for (const event of Object.keys(heard)) addEventListener(event, () => { heard[event] += 1; }, true);
          window.vellmarTestInput = heard;
        }
        return window.vellmarTestInput[name];
      }, type);
    }
    return count;
  }

  async #untilHeard(type, before) {
    const start = Date.now();
    while (await this.#heard(type) === before) {
      if (Date.now() - start > 10_000) throw new Error(`the page heard no ${type} from the X server`);
      await sleep(10);
    }
  }

  // The page's viewport point (x, y) on the X screen: MiniBrowser's windows open at the screen's
  // corner, the toolbar above the page.
  async #moveTo(x, y) {
    const [left, top] = await this.top.evaluate(() => [screenX, screenY + outerHeight - innerHeight]);
    const target = [left + Math.round(x), top + Math.round(y)];
    if (this.pointer?.[0] === target[0] && this.pointer?.[1] === target[1]) return;
    const before = await this.#heard('mousemove');
    await this.browser.xdotool('mousemove', '--sync', String(target[0]), String(target[1]));
    this.pointer = target;
    await this.#untilHeard('mousemove', before);
  }

  async #button(type, button) {
    const before = await this.#heard(type);
    await this.browser.xdotool(type, xButtons[button]);
    await this.#untilHeard(type, before);
  }
}
