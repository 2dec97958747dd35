// Builds the page every window loads as two files: index.html with the style sheet
// inside it, and main.js, every module of views/ in one script. A window then asks the
// program's scheme for two files instead of a module graph fetched level by level.
//   node scripts/bundle-page.mjs <output-folder>
// The page tests import bundlePage() and serve the same two files.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { pageModule, readCatalogues } from './catalogues.mjs';

const VIEWS = join(dirname(fileURLToPath(import.meta.url)), '..', 'views');

// The page's catalogues module holds the translations of po/.
const catalogues = {
  name: 'catalogues',
  setup(build) {
    build.onLoad({ filter: /[\\/]views[\\/]catalogues\.js$/ }, async () => ({
      contents: pageModule(await readCatalogues()),
      loader: 'js',
    }));
  },
};

export async function bundlePage() {
  const built = await esbuild.build({
    plugins: [catalogues],
    entryPoints: [join(VIEWS, 'main.js')],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    minify: true,
    legalComments: 'none',
    write: false,
  });
  const script = built.outputFiles[0].text;
  const css = (await esbuild.build({
    entryPoints: [join(VIEWS, 'style.css')],
    bundle: true,
    minify: true,
    write: false,
  })).outputFiles[0].text;
  const source = await readFile(join(VIEWS, 'index.html'), 'utf8');
  const link = '<link rel="stylesheet" href="style.css" />';
  const tag = '<script type="module" src="main.js"></script>';
  if (!source.includes(link) || !source.includes(tag))
    throw new Error('views/index.html no longer names style.css and main.js as the bundler expects');
  // The content security policy allows inline styles but no inline script.
  const html = source.replace(link, () => `<style>${css.trim()}</style>`);
  return { 'index.html': html, 'main.js': script };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error('usage: node scripts/bundle-page.mjs <output-folder>');
    process.exit(2);
  }
  try {
    const files = await bundlePage();
    await mkdir(out, { recursive: true });
    for (const [name, text] of Object.entries(files)) await writeFile(join(out, name), text);
  } catch (err) {
    console.error(`bundling the page failed: ${err.message ?? err}`);
    process.exit(1);
  }
}
