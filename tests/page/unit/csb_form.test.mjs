// The vessel file the CSB form writes (csb_form.js): the form's fields put
// into it, what the form does not show kept, an empty field left out.
import test from 'node:test';
import assert from 'node:assert/strict';
import { vesselWith, vesselText } from '../../../web/src/page/csb_form.js';

const filled = {
  'csb-org': 'Sea Floor Friends', 'csb-email': 'csb@seafloor.example.org',
  'csb-id': 'SFF-123e4567-e89b-12d3-a456-426614174000', 'csb-logger': 'Chart plotter', 'csb-logger-version': '4.2',
  'csb-position': 'GNSS', 'csb-vertical': 'Unknown',
};

test('the required fields alone: a trustedNode and no platform', () => {
  assert.deepEqual(vesselWith({}, filled), {
    trustedNode: {
      providerOrganizationName: 'Sea Floor Friends', providerEmail: 'csb@seafloor.example.org',
      uniqueVesselID: 'SFF-123e4567-e89b-12d3-a456-426614174000', providerLogger: 'Chart plotter',
      providerLoggerVersion: '4.2', vesselPositionReferencePoint: 'GNSS', verticalReferenceOfDepth: 'Unknown',
    },
  });
});

test('texts trimmed, numbers as numbers, the MMSI with its type, the sounder with its offsets', () => {
  const v = vesselWith({}, {
    ...filled, 'csb-name': ' Gull ', 'csb-length': '11', 'csb-mmsi': '211234560', 'csb-sounder-make': 'Acme',
    'csb-forward': '1.5', 'csb-starboard': '-0.2', 'csb-down': '0.8', 'csb-draft': '1.7',
  });
  assert.deepEqual(v.platform, {
    name: 'Gull', length: 11, IDType: 'MMSI', IDNumber: '211234560',
    sensors: [{ type: 'Sounder', make: 'Acme', position: [1.5, -0.2, 0.8], draft: 1.7 }],
  });
});

test('an offset left out stays a gap, for csbcast to name', () => {
  const v = vesselWith({}, { ...filled, 'csb-forward': '1.5' });
  assert.deepEqual(v.platform.sensors[0].position, [1.5, null, null]);
});

test('what the form does not show is kept; what it shows and is emptied goes', () => {
  const imported = {
    trustedNode: { ...vesselWith({}, filled).trustedNode, dataLicense: 'CC0 1.0' },
    platform: {
      IDType: 'IMO', IDNumber: 'IMO9074729', name: 'Gull', contributorComments: 'calm',
      sensors: [{ type: 'GNSS', make: 'Acme', model: 'G-2' }, { type: 'Sounder', make: 'Acme', model: 'DS-1' }],
    },
  };
  const v = vesselWith(imported, { ...filled, 'csb-name': '' });
  assert.equal(v.trustedNode.dataLicense, 'CC0 1.0');
  assert.equal(v.platform.name, undefined);
  assert.equal(v.platform.IDNumber, 'IMO9074729', 'an IMO number is not the form\'s MMSI');
  assert.equal(v.platform.contributorComments, 'calm');
  assert.deepEqual(v.platform.sensors, [{ type: 'GNSS', make: 'Acme', model: 'G-2' }], 'the emptied sounder goes');
  assert.equal(imported.platform.name, 'Gull', 'the imported file itself is not changed');
});

test('an MMSI emptied takes its type with it', () => {
  const v = vesselWith({ platform: { IDType: 'MMSI', IDNumber: '211234560' } }, filled);
  assert.equal(v.platform, undefined);
});

test('the text is JSON, indented, ending in a line feed', () => {
  const t = vesselText(vesselWith({}, filled));
  assert.ok(t.endsWith('}\n'));
  assert.deepEqual(JSON.parse(t), vesselWith({}, filled));
});
