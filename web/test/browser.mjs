// Debian's Chromium through playwright-core: headless, a fresh profile, a phone's touch viewport.
// WebGL and the page's compositing both run on SwiftShader, as on a phone's GPU: with --disable-gpu
// the compositor is software and reads every WebGL frame back ("GPU stall due to ReadPixels"), and
// it holds service-worker updates back. Nothing is downloaded.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const PHONE = { width: 844, height: 390 };

// locale is the browser's language (navigator.languages), English unless a test asks for another.
export async function openPhone({ deviceScaleFactor = 1, viewport = PHONE, locale = 'en-US' } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'echoband-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
    viewport, deviceScaleFactor, hasTouch: true, isMobile: true, locale,
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}
