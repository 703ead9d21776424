// The list of files on the map (web/src/page/layers.js), under node: the module as
// the page runs it, on a stand-in for the few parts of the document it
// uses (elements made, appended and replaced, attributes, clicks).
import test from 'node:test';
import assert from 'node:assert/strict';

class Element {
  constructor(tag) {
    this.tagName = tag;
    this.children = [];
    this.attributes = new Map();
    this.listeners = [];
    this.hidden = false;
    this.textContent = '';
  }
  append(...nodes) {
    this.children.push(...nodes);
  }
  replaceChildren(...nodes) {
    this.children = nodes;
  }
  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }
  getAttribute(name) {
    return this.attributes.get(name) ?? null;
  }
  addEventListener(type, f) {
    if (type === 'click')
      this.listeners.push(f);
  }
  click() {
    for (const f of this.listeners)
      f({ type: 'click', target: this });
  }
}
globalThis.document = { createElement: (tag) => new Element(tag) };
const { layerList } = await import('../../../web/src/page/layers.js');

// The list's rows: each file's button and its button that takes it off.
function rows(list) {
  return list.children.map((li) => {
    const [choose, off] = li.children.filter((c) => c instanceof Element);
    return { name: choose.textContent, pressed: choose.getAttribute('aria-pressed') === 'true', choose, off };
  });
}

// Steps: "+NAME" opens a file, "=NAME" chooses it in the list, "-NAME"
// takes it off the map. After them: the files listed, the one pressed,
// whether the list is shown, and the calls the page got (select: the file
// it is to show; remove: the file it is to take off).
const cases = [
  { steps: ['+A.FSH', '+B.ADM', '+C.FSH', '-C.FSH'], listed: ['A.FSH', 'B.ADM'], pressed: 'B.ADM', shown: true,
    selected: ['B.ADM'], removed: ['C.FSH'], what: 'the one shown taken off: the one opened last of the rest' },
  { steps: ['+A.FSH', '+B.ADM', '+C.FSH', '=A.FSH', '-A.FSH'], listed: ['B.ADM', 'C.FSH'], pressed: 'C.FSH', shown: true,
    selected: ['A.FSH', 'C.FSH'], removed: ['A.FSH'], what: 'the first one chosen and taken off' },
  { steps: ['+A.FSH', '+B.ADM', '+C.FSH', '=A.FSH', '-B.ADM'], listed: ['A.FSH', 'C.FSH'], pressed: 'A.FSH', shown: true,
    selected: ['A.FSH'], removed: ['B.ADM'], what: 'another than the one shown taken off: the one shown stays' },
  { steps: ['+A.FSH', '+B.ADM', '-B.ADM'], listed: ['A.FSH'], pressed: 'A.FSH', shown: false,
    selected: ['A.FSH'], removed: ['B.ADM'], what: 'one file left: shown, no list' },
  { steps: ['+A.FSH', '+B.ADM', '+C.FSH', '-C.FSH', '-B.ADM'], listed: ['A.FSH'], pressed: 'A.FSH', shown: false,
    selected: ['B.ADM', 'A.FSH'], removed: ['C.FSH', 'B.ADM'], what: 'the last two taken off in turn' },
  { steps: ['+A.FSH'], listed: ['A.FSH'], pressed: 'A.FSH', shown: false, selected: [], removed: [],
    what: 'one file: no list' },
];

test('the files on the map: which one is shown when one is opened, chosen or taken off', () => {
  for (const c of cases) {
    const box = new Element('section');
    const list = new Element('ul');
    const selected = [];
    const removed = [];
    const layers = layerList(box, list, { select: (card) => selected.push(card.name), remove: (card) => removed.push(card.name) });
    for (const step of c.steps) {
      const name = step.slice(1);
      if (step[0] === '+') {
        layers.add({ name });
        continue;
      }
      const row = rows(list).find((r) => r.name === name);
      assert.ok(row, `${c.what}: ${name} is listed before ${step}`);
      (step[0] === '=' ? row.choose : row.off).click();
    }
    const now = rows(list);
    assert.deepEqual(now.map((r) => r.name), c.listed, `${c.what}: listed`);
    assert.deepEqual(layers.cards.map((card) => card.name), c.listed, `${c.what}: the files on the map`);
    assert.deepEqual(now.filter((r) => r.pressed).map((r) => r.name), [c.pressed], `${c.what}: the one pressed`);
    assert.equal(!box.hidden, c.shown, `${c.what}: the list shown`);
    assert.deepEqual(selected, c.selected, `${c.what}: the files shown in turn`);
    assert.deepEqual(removed, c.removed, `${c.what}: the files taken off`);
    now.forEach((r) => assert.equal(r.off.getAttribute('aria-label'), `Take ${r.name} off the map`, `${c.what}: its button's label`));
  }
});
