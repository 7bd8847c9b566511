import { serveSite, launchBrowser, openPage, goOffline } from './harness.mjs';
const server = await serveSite();
const { browser, close } = await launchBrowser();
const page = await openPage(browser, server.address, { query: '?hold' });
await goOffline(page);
console.log(await page.evaluate(() => fetch('map2.dat?x=1').then(r => 'fetched ' + r.status, e => 'failed ' + e.message)));
await close(); server.close();
