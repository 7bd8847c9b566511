import { serveSite, launchBrowser, openPage } from './harness.mjs';
const server = await serveSite();
const { browser, close } = await launchBrowser();
const page = await openPage(browser, server.address, { query: '?hold', width: 390, height: 844, touch: true });
await page.tap('#panelToggle');
console.log(await page.$eval('#panel', (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom, innerWidth, innerHeight, e.scrollWidth, e.clientWidth]; }));
await page.screenshot({ path: '/tmp/wp/phone.png' });
await close(); server.close();
