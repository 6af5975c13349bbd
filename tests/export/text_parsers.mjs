// Reads every text export back with the formats' own parsers: Mermaid (under jsdom) and DBML in
// this process, PlantUML and Graphviz dot as programs. For each source and table detail, every
// format must parse and hold exactly the tables (names) and relationships (referencing and
// referenced table names) that `ketterly --json` gives for the same source, and Mermaid and DBML
// must name every column the detail shows.
//   node text_parsers.mjs KETTERLY WORKDIR PATH...
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { JSDOM } from 'jsdom';

const [ketterly, workDir, ...sources] = process.argv.slice(2);
const dom = new JSDOM('<!doctype html><html><body></body></html>');
globalThis.window = dom.window;
globalThis.document = dom.window.document;
const { default: mermaid } = await import('mermaid');
const { Parser: DbmlParser } = await import('@dbml/core');
mermaid.initialize({ startOnLoad: false });

let failures = 0, checks = 0;
function expectEqual(actual, expected, what) {
  checks++;
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) {
    failures++;
    console.error(`FAIL ${what}\n  expected ${e}\n  actual   ${a}`);
  }
}
const sorted = (list) => [...list].sort();
const run = (program, args, input) =>
  execFileSync(program, args, { input, encoding: 'utf8', maxBuffer: 1 << 28, stdio: ['pipe', 'pipe', 'pipe'] });

// What the view holds, from the document the program prints.
function expectedView(source, detail) {
  const doc = JSON.parse(run(ketterly, ['--json', '--columns', detail, '--seed', '1', source]));
  const names = doc.tables.map((t) => t.name);
  const resolve = (name) => names.includes(name) ? name : names.find((n) => n.toLowerCase() === name.toLowerCase());
  const keys = new Map(doc.tables.flatMap((t) => t.foreignKeys.map((k) => [k.id, k])));
  const relationships = [];
  for (const id of doc.relationships) {
    const key = keys.get(id);
    const from = key && resolve(key.fromTable), to = key && resolve(key.toTable);
    if (from !== undefined && to !== undefined) relationships.push(`${from} -> ${to}`);
  }
  const shown = (table, column) => detail === 'all' ||
    (detail === 'keys' && (column.isPrimaryKey || table.foreignKeys.some((k) => k.fromColumn === column.name)));
  const columns = Object.fromEntries(doc.tables.map((t) => [t.name, t.columns.filter((c) => shown(t, c)).map((c) => c.name)]));
  return { tables: names, relationships: sorted(relationships), columns };
}

// Mermaid keeps entity codes (#34;) as placeholders in what it parses; its renderer decodes them.
const decodeMermaid = (text) => (text ?? '')
  .replace(/ﬂ°°(\d+)¶ß/g, (_, code) => String.fromCodePoint(Number(code)))
  .replace(/ﬂ°(\w+)¶ß/g, (_, name) => ({ quot: '"', amp: '&', lt: '<', gt: '>' })[name] ?? `#${name};`);

async function readMermaid(text) {
  const diagram = await mermaid.mermaidAPI.getDiagramFromText(text);
  const entities = [...diagram.db.getEntities().entries()];
  const byId = new Map(entities.map(([key, e]) => [e.id, e.alias ? decodeMermaid(e.alias) : key]));
  const tables = entities.map(([key, e]) => e.alias ? decodeMermaid(e.alias) : key);
  const columns = Object.fromEntries(entities.map(([key, e]) => [e.alias ? decodeMermaid(e.alias) : key,
    e.attributes.map((a) => a.comment ? decodeMermaid(a.comment) : a.name)]));
  const relationships = diagram.db.getRelationships().map((r) => `${byId.get(r.entityA)} -> ${byId.get(r.entityB)}`);
  return { tables, relationships, columns };
}

function readDbml(text) {
  const database = new DbmlParser().parse(text, 'dbmlv2');
  const schema = database.schemas[0];
  const tables = schema.tables.map((t) => t.name);
  const columns = Object.fromEntries(schema.tables.map((t) => [t.name, t.fields.map((f) => f.name)]));
  const relationships = schema.refs.map((r) => {
    // "a > b" and "a - b": the first endpoint is the referencing side.
    const [from, to] = r.endpoints;
    return `${from.tableName} -> ${to.tableName}`;
  });
  return { tables, relationships, columns };
}

// The first `count` words of a line of dot's plain output; quoted ones unescaped.
function plainWords(line, count) {
  const words = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|(\S+)/g;
  let match;
  while (words.length < count && (match = pattern.exec(line)))
    words.push(match[1] !== undefined ? match[1].replace(/\\(["\\])/g, '$1') : match[2]);
  return words;
}

function readDot(file) {
  const lines = run('dot', ['-Tplain', file]).split('\n');
  const tables = lines.filter((l) => l.startsWith('node ')).map((l) => plainWords(l, 2)[1]);
  const relationships = lines.filter((l) => l.startsWith('edge ')).map((l) => {
    const [, from, to] = plainWords(l, 3);
    return `${from} -> ${to}`;
  });
  return { tables, relationships };
}

const unescapeXml = (text) => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&#(\d+);/g, (_, code) => String.fromCodePoint(Number(code))).replace(/&amp;/g, '&');

// PlantUML's syntax check, then its SVG: each entity's shape carries its alias as id, the first
// text after it is the entity's name, and each link carries the id "FROM-TO".
function readPlantUml(text) {
  const check = run('plantuml', ['-syntax'], text).split('\n');
  checks++;
  if (check[0] !== 'CLASS') {
    failures++;
    console.error(`FAIL PlantUML syntax check: ${check.join(' | ')}`);
  }
  const svg = run('plantuml', ['-tsvg', '-pipe'], text);
  const names = new Map();
  const tables = [];
  for (const match of svg.matchAll(/id="(T\d+)"[\s\S]*?<text[^>]*>([^<]*)<\/text>/g)) {
    names.set(match[1], unescapeXml(match[2]));
    tables.push(unescapeXml(match[2]));
  }
  const relationships = [...svg.matchAll(/id="(T\d+)-(T\d+)"/g)].map((m) => `${names.get(m[1])} -> ${names.get(m[2])}`);
  return { tables, relationships, entityCount: Number((check[1] ?? '').match(/\((\d+) entit/)?.[1]) };
}

for (const source of sources) {
  for (const detail of ['all', 'keys', 'none']) {
    const expected = expectedView(source, detail);
    const label = `${path.basename(source)} --columns ${detail}`;
    for (const extension of ['mmd', 'dbml', 'puml', 'dot']) {
      const out = path.join(workDir, `export.${extension}`);
      fs.rmSync(out, { force: true });
      run(ketterly, ['--export', out, '--columns', detail, '--direction', 'left-to-right', '--seed', '1', source]);
      const text = fs.readFileSync(out, 'utf8');
      let read;
      try {
        if (extension === 'mmd') read = await readMermaid(text);
        else if (extension === 'dbml') read = readDbml(text);
        else if (extension === 'puml') read = readPlantUml(text);
        else read = readDot(out);
      } catch (error) {
        failures++;
        console.error(`FAIL ${label} .${extension} does not parse: ${error.message ?? JSON.stringify(error.diags ?? error)}`);
        continue;
      }
      expectEqual(read.tables, expected.tables, `${label} .${extension}: tables`);
      expectEqual(sorted(read.relationships), expected.relationships, `${label} .${extension}: relationships`);
      if (extension === 'puml')
        expectEqual(read.entityCount, expected.tables.length, `${label} .puml: entities counted by the syntax check`);
      if (extension === 'mmd')
        expectEqual(read.columns, expected.columns, `${label} .mmd: columns`);
      // DBML keeps the columns its references name, and one in a table, whatever the detail.
      if (extension === 'dbml' && detail === 'all')
        expectEqual(read.columns, expected.columns, `${label} .dbml: columns`);
      if (extension === 'dot' && detail === 'all' && !text.includes('rankdir=LR')) {
        failures++;
        console.error(`FAIL ${label} .dot: the direction is not written`);
      }
    }
  }
}
console.log(`${checks - failures} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
